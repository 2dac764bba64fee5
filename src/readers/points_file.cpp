#include "readers/points_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cmath>

#include "number_text/number_text.h"
#include "number_words/number_words.h"
#include "readers/table_header.h"

namespace thermtab {

namespace {

// A table's fields part at blanks, and at the CR a line from Windows ends in.
bool is_field_gap(char c) { return is_blank(c) || c == '\r'; }

// The length of the UTF-8 sequence that starts `text`, or 0 when it is not
// one (a stray continuation byte, an overlong form, a surrogate, past U+10FFFF).
// Like a number to a reader: a digit, or a sign or point before one.
bool begins_like_number(std::string_view field) {
    std::size_t i = 0;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
    if (i < field.size() && field[i] == '.') ++i;
    return i < field.size() && is_digit(field[i]);
}

// The fields of one line: runs of characters between blanks and commas.
// At most `most` are kept; `count` is how many there are.
std::size_t split_fields(std::string_view line, std::string_view* fields, std::size_t most) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < line.size();) {
        while (i < line.size() && (is_field_gap(line[i]) || line[i] == ',')) ++i;
        std::size_t start = i;
        while (i < line.size() && !is_field_gap(line[i]) && line[i] != ',') ++i;
        if (i > start) {
            if (count < most) fields[count] = line.substr(start, i - start);
            ++count;
        }
    }
    return count;
}

// The cells of a line parted by one character (a semicolon or a tab), each
// without the blanks around it; a cell in double quotes may hold that
// character, and commas. Trailing empty cells (a spreadsheet's ";;") are
// dropped. At most `most` are kept; the count is returned.
std::size_t split_cells(std::string_view line, char part, std::string_view* fields, std::size_t most) {
    std::size_t count = 0, trailing_empty = 0;
    for (std::size_t i = 0;;) {
        std::size_t start = i;
        while (start < line.size() && is_field_gap(line[start]) && line[start] != part) ++start;
        std::string_view cell;
        if (start < line.size() && line[start] == '"') {
            std::size_t close = line.find('"', start + 1);
            if (close == std::string_view::npos) close = line.size();
            cell = line.substr(start + 1, close - start - 1);
            i = line.find(part, close);
        } else {
            i = line.find(part, start);
            cell = line.substr(start, (i == std::string_view::npos ? line.size() : i) - start);
            while (!cell.empty() && is_field_gap(cell.back())) cell.remove_suffix(1);
        }
        if (count < most) fields[count] = cell;
        ++count;
        trailing_empty = cell.empty() ? trailing_empty + 1 : 0;
        if (i == std::string_view::npos) break;
        ++i;  // past the part
    }
    return count - trailing_empty;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_field_gap(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_field_gap(text.back())) text.remove_suffix(1);
    return text;
}

// A field as a double; not_a_number when it is not plain decimal syntax,
// out_of_range when it does not fit a double (it overflows, or underflows to
// zero from nonzero digits).
// The common field, a short plain decimal ("24.37", "-5", "231"): with 15
// digits or fewer its digits are an exact double and ten to the number of
// decimals too, so one division rounds it exactly as strtod would.
bool short_decimal(std::string_view field, double& value) {
    static const double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::size_t i = 0;
    bool negative = false;
    if (i < field.size() && (field[i] == '-' || field[i] == '+')) negative = field[i++] == '-';
    std::uint64_t digits = 0;
    int count = 0, decimals = 0;
    bool point = false;
    for (; i < field.size(); ++i) {
        char c = field[i];
        if (c == '.' && !point && count > 0) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9' || ++count > 15) return false;
        digits = digits * 10 + static_cast<unsigned>(c - '0');
        decimals += point;
    }
    if (count == 0 || (point && decimals == 0)) return false;
    double magnitude = static_cast<double>(digits) / powers[decimals];
    value = negative ? -magnitude : magnitude;
    return true;
}

number_status parse_number(std::string_view field, double& value) {
    if (short_decimal(field, value)) return number_status::ok;
    char small[64];
    std::string large;
    const char* text = small;
    if (field.size() < sizeof small) {
        field.copy(small, field.size());
        small[field.size()] = '\0';
    } else {
        large = field;
        text = large.c_str();
    }
    if (!is_decimal_number(text)) return number_status::not_a_number;
    value = std::strtod(text, nullptr);  // the syntax is plain decimal: no locale, hex or inf reaches it
    if (std::isinf(value)) return number_status::out_of_range;
    if (value == 0.0)
        for (char c : field) {
            if (c == 'e' || c == 'E') break;
            if (c >= '1' && c <= '9') return number_status::out_of_range;
        }
    return number_status::ok;
}

}  // namespace


namespace {

// A multiplier or unit standing alone: k, kΩ, ohm, MΩ.
bool is_unit_word(std::string_view field) {
    if (begins_like_number(field) || field.size() > 8) return false;
    ohms_word w = read_ohms("1" + std::string(field));
    return w.status == ohms_word::ok && w.suffixed;
}

}  // namespace

bool points_reader::fail(int line, std::string what) {
    if (!failed_) error_ = {line, std::move(what)};
    failed_ = true;
    return false;
}

namespace {

// A comma in a cell: a decimal point ("45,3"), a thousands separator
// ("1,234,567", "1,234.5"), or either ("45,313"). A cell with a point has no
// decimal comma; "0,313" and anything but groups of three after a comma are
// no thousands.
enum class comma_kind { none, decimal, thousands, either };
comma_kind commas_in(std::string_view cell, std::string& decimal, std::string& thousands) {
    if (cell.find(',') == std::string_view::npos) return comma_kind::none;
    bool decimal_ok = cell.find('.') == std::string_view::npos;
    decimal.assign(cell);
    std::replace(decimal.begin(), decimal.end(), ',', '.');
    // Thousands: a sign, one to three digits, then groups of ",ddd", then
    // perhaps a point and digits.
    std::size_t i = 0;
    if (i < cell.size() && (cell[i] == '-' || cell[i] == '+')) ++i;
    std::size_t lead = i;
    while (i < cell.size() && is_digit(cell[i])) ++i;
    bool thousands_ok = i > lead && i - lead <= 3 && !(cell[lead] == '0');
    std::size_t groups = 0;
    while (thousands_ok && i < cell.size() && cell[i] == ',') {
        std::size_t digits = 0;
        while (i + 1 + digits < cell.size() && is_digit(cell[i + 1 + digits])) ++digits;
        thousands_ok = digits == 3;
        i += 1 + digits;
        ++groups;
    }
    if (thousands_ok && i < cell.size() && cell[i] == '.') {
        ++i;
        std::size_t decimals = i;
        while (i < cell.size() && is_digit(cell[i])) ++i;
        thousands_ok = i > decimals;
    }
    thousands_ok = thousands_ok && groups > 0 && i == cell.size();
    thousands.clear();
    for (char c : cell)
        if (c != ',') thousands += c;
    if (decimal_ok && std::count(cell.begin(), cell.end(), ',') > 1 && cell.find('-', 1) == std::string_view::npos)
        decimal_ok = false;  // "1,234,567": more commas than a decimal point, and no range
    if (decimal_ok && thousands_ok) return comma_kind::either;
    if (decimal_ok) return comma_kind::decimal;
    if (thousands_ok) return comma_kind::thousands;
    return comma_kind::none;  // read as written, and refused as no number
}

// The columns a header names that thermtab reads past, as a note says them.
std::string left_out_text(const table_header& h) {
    std::string text;
    const std::vector<int>& out = h.layout.left_out;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const header_column& c = h.columns[static_cast<std::size_t>(out[i])];
        text += (i == 0 ? "" : i + 1 == out.size() ? " and " : ", ") + std::string("\"") + quoted_text(c.name) + "\"" +
                (c.kind == column_kind::time ? " (a clock)" : "");
    }
    return text;
}

}  // namespace

bool points_reader::read_header(std::string_view content) {
    header_line_ = line_number_;
    // A spreadsheet's quotes around each cell are no part of its words.
    std::string unquoted(content);
    unquoted.erase(std::remove(unquoted.begin(), unquoted.end(), '"'), unquoted.end());
    table_header h = read_table_header(unquoted);
    if (!h.refusal.empty()) return fail(line_number_, h.refusal + ": \"" + quoted_text(trimmed(content)) + "\"");
    header_unit_ = h.temperature_unit;
    layout_ = h.layout;
    if (!h.layout.left_out.empty())
        notes_.push_back("the column" + std::string(h.layout.left_out.size() == 1 ? " " : "s ") + left_out_text(h) +
                         (h.layout.left_out.size() == 1 ? " is" : " are") +
                         " left out: thermtab reads the temperature and the " +
                         (h.value == column_kind::volts ? "volts" : h.value == column_kind::counts ? "counts" : "resistance"));
    both_ = h.both;
    if (both_) {
        second_quantity_ = h.second == column_kind::counts ? row_quantity::counts : row_quantity::volts;
        second_power_ = h.second_power;
        second_first_ = h.second_first;
    }
    switch (h.value) {
    case column_kind::volts: quantity_ = row_quantity::volts; break;
    case column_kind::counts: quantity_ = row_quantity::counts; break;
    default: quantity_ = row_quantity::ohms; break;
    }
    if (quantity_ == row_quantity::volts) volts_power_ = h.power;
    if (quantity_ != row_quantity::ohms) return true;
    resistance_power_ = h.power;
    ratio_ = h.value == column_kind::ratio;
    if (ratio_ && !r25_)
        return fail(line_number_, "the header gives the resistances as ratios to R25: \"" +
                                      quoted_text(trimmed(content)) + "\"; give the resistance at 25 °C with --r25 OHMS");
    return true;
}

std::size_t points_reader::split_row(std::string_view content, std::string_view* fields, std::size_t most, parting how,
                                     bool quoted) const {
    if (how == parting::semicolon) return split_cells(content, ';', fields, most);
    if (how == parting::tab) return split_cells(content, '\t', fields, most);
    if (quoted) return split_cells(content, ',', fields, most);
    return split_fields(content, fields, most);
}

// A cell that may hold a comma inside it (under semicolons or tabs, or in
// quotes): read as its decimal reading, the kind of comma kept for its
// column; `thousands` holds the other reading where it could be either.
bool points_reader::comma_field(std::string_view& field, std::string& buffer, int column, std::string& thousands) {
    thousands.clear();
    std::string decimal;
    comma_kind kind = commas_in(field, decimal, thousands);
    if (kind == comma_kind::none) {
        thousands.clear();
        return true;
    }
    if (parting_ == parting::semicolon && kind != comma_kind::thousands) kind = comma_kind::decimal;
    if (kind == comma_kind::decimal || kind == comma_kind::either) {
        if (kind == comma_kind::decimal && decimal_line_[column] == 0) decimal_line_[column] = line_number_;
        buffer = decimal;
    } else {
        if (thousands_line_[column] == 0) thousands_line_[column] = line_number_;
        buffer = thousands;
    }
    if (kind != comma_kind::either) thousands.clear();
    field = buffer;
    return true;
}

bool points_reader::read_line(std::string_view line) {
    ++line_number_;
    if (line_number_ == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);  // a spreadsheet's byte order mark
    std::string decoded;
    if (std::size_t bad = first_non_text(line); bad != std::string_view::npos) {
        // Windows-1252, as a spreadsheet saves a CSV on Windows: read in the
        // header and comments, where its ° and µ stand; a data row holds
        // numbers, and a stray byte there is refused as before.
        std::size_t hash = line.find('#');
        bool wordy = header_possible_ || (hash != std::string_view::npos && bad > hash);
        std::optional<std::string> as_1252 =
            wordy && static_cast<unsigned char>(line[bad]) >= 0x80 ? windows_1252_to_utf8(line) : std::nullopt;
        if (as_1252 && first_non_text(*as_1252) == std::string_view::npos) {
            if (!windows_1252_)
                notes_.push_back("line " + std::to_string(line_number_) + " is not UTF-8: the table was read as "
                                 "Windows-1252, as a spreadsheet saves CSV on Windows (byte " +
                                 quoted_text(line.substr(bad, 1)) + " is " +
                                 as_1252->substr(bad, 2) + ")");
            windows_1252_ = true;
            decoded = std::move(*as_1252);
            line = decoded;
        } else {
            return fail(line_number_, "not a line of text (byte " + quoted_text(line.substr(bad, 1)) + " at column " +
                                          std::to_string(bad + 1) + "): \"" + quoted_text(trimmed(line)) + "\"");
        }
    }
    std::string_view content = line.substr(0, line.find('#'));
    if (parting_ == parting::undecided && content.find_first_not_of(" \t\r,;") != std::string_view::npos)
        parting_ = content.find(';') != std::string_view::npos    ? parting::semicolon
                   : content.find('\t') != std::string_view::npos ? parting::tab
                                                                  : parting::plain;
    constexpr std::size_t kept = most_columns;
    std::string_view* fields = fields_.data();  // kept between lines: a million rows set it up once
    bool quoted = content.find('"') != std::string_view::npos;
    std::size_t count = split_row(content, fields, kept, parting_, quoted);
    if (count == 0) return true;
    if (header_possible_) {
        header_possible_ = false;
        bool numeric = false;
        for (std::size_t i = 0; i < count && i < kept; ++i) numeric = numeric || begins_like_number(fields[i]);
        if (!numeric) return read_header(content);
    }
    std::size_t expected = static_cast<std::size_t>(layout_.fields);
    // A row parted otherwise than the first line (a tab-parted header above
    // rows parted by blanks, or the other way round) is read as it is parted.
    if (count != expected && parting_ != parting::semicolon) {
        parting other = parting_ == parting::tab ? parting::plain : parting::tab;
        std::string_view again[kept];
        if ((other == parting::plain || content.find('\t') != std::string_view::npos) &&
            split_row(content, again, kept, other, quoted) == expected) {
            count = expected;
            std::copy(again, again + kept, fields);
        }
    }
    // Blanks and commas part the fields: no comma lies inside one.
    bool plain = parting_ == parting::plain && !quoted;
    // "7.0 - 11.4": a maker's range with blanks around its dash is one cell.
    for (std::size_t i = 1; plain && count > expected && i + 1 < std::min(count, kept); ++i) {
        bool dash = fields[i] == "-" || fields[i] == "\xE2\x80\x93";  // - or an en dash
        if (!dash || !begins_like_number(fields[i - 1]) || !begins_like_number(fields[i + 1])) continue;
        const char* start = fields[i - 1].data();
        std::string_view merged(start, static_cast<std::size_t>(fields[i + 1].data() + fields[i + 1].size() - start));
        if (merged.find(',') != std::string_view::npos) continue;
        fields[i - 1] = merged;
        for (std::size_t k = i; k + 2 < std::min(count, kept); ++k) fields[k] = fields[k + 2];
        count -= 2;
    }
    // "1.2 kΩ": a unit written apart from its number, after blanks only.
    if (plain && count == 3 && expected == 2 && is_unit_word(fields[2])) {
        const char* end = fields[1].data() + fields[1].size();
        std::string_view gap(end, static_cast<std::size_t>(fields[2].data() - end));
        if (gap.find(',') == std::string_view::npos) {
            fields[1] = std::string_view(fields[1].data(), gap.size() + fields[1].size() + fields[2].size());
            count = 2;
        }
    }
    if (count != expected) {
        std::string what = both_ ? "expected a temperature, a resistance and " : "expected a temperature and a resistance";
        if (both_) what += second_quantity_ == row_quantity::volts ? "volts" : "a count";
        if (expected > 2 && !both_) what = "expected " + std::to_string(expected) + " fields, one a column the header names";
        return fail(line_number_, what + ": \"" + quoted_text(trimmed(content)) + "\"");
    }
    std::string* buffers = cell_buffers_.data();
    std::string* thousands = cell_thousands_.data();
    // The field of each column a comma cell names (see comma_cell).
    const int field_of[5] = {layout_.temperature, layout_.value, layout_.second, layout_.low, layout_.high};
    auto field_at = [&](int column) {
        std::string_view f = fields[field_of[column]];
        if (!plain) comma_field(f, buffers[column], column, thousands[column]);
        return f;
    };
    double values[2];
    std::string_view temperature = field_at(0);
    number_status status = parse_number(temperature, values[0]);
    if (status == number_status::not_a_number)
        return fail(line_number_, std::string(1, '"').append(quoted_text(fields[layout_.temperature])).append("\" is not a number"));
    if (status == number_status::out_of_range)
        return fail(line_number_,
                    std::string(1, '"').append(quoted_text(fields[layout_.temperature])).append("\" is out of range for a number"));
    value_band band{0.0, 0.0};
    bool banded = false;
    if (layout_.value >= 0) {
        if (!read_cell(field_at(1), quantity_, values[1], band, banded)) return false;
    }
    if (layout_.low >= 0) {
        // A maker's min and max: the band of the nominal, or a range without one.
        value_band low{0.0, 0.0}, high{0.0, 0.0};
        double a = 0.0, b = 0.0;
        bool ranged = false;
        if (!read_cell(field_at(3), quantity_, a, low, ranged)) return false;
        if (!read_cell(field_at(4), quantity_, b, high, ranged)) return false;
        if (!(a <= b))
            return fail(line_number_, "the row's min, " + general_text(a) + ", lies above its max, " + general_text(b));
        if (layout_.value < 0) values[1] = (a + b) / 2.0;
        if (!(a <= values[1] && values[1] <= b))
            return fail(line_number_, "the row's min and max, " + general_text(a) + " and " + general_text(b) +
                                          ", do not hold its nominal " + general_text(values[1]));
        band = {a, b};
        banded = true;
    }
    if (quantity_ == row_quantity::ohms && !(band.low > 0.0))
        return fail(line_number_, "resistance " + general_text(band.low) + " is not positive");
    if (both_) {
        value_band second{0.0, 0.0};
        double middle = 0.0;
        bool second_banded = false;
        if (!read_cell(field_at(2), second_quantity_, middle, second, second_banded)) return false;
        second_.push_back(second);
    }
    // The other reading of each cell whose comma could be either.
    for (int column = 0; column < 5 && !plain; ++column) {
        if (thousands[column].empty()) continue;
        double other = 0.0;
        bool saved_failed = failed_;
        points_error saved_error = error_;
        value_band unused{0.0, 0.0};
        bool unused_banded = false;
        bool read = column == 0 ? parse_number(thousands[column], other) == number_status::ok
                                : read_cell(thousands[column], column == 2 ? second_quantity_ : quantity_, other, unused,
                                            unused_banded);
        failed_ = saved_failed;
        error_ = saved_error;
        if (read)
            comma_cells_.push_back({points_.size(), column, line_number_, std::string(fields[field_of[column]]), other});
        else if (decimal_line_[column] == 0)
            decimal_line_[column] = line_number_;  // only the decimal reading is a number
    }
    if (points_.size() >= largest_table_rows)
        return fail(line_number_, "more than " + std::to_string(largest_table_rows) + " points");
    if (banded && bands_.empty())
        for (const calibration_point& p : points_) bands_.push_back({p.resistance, p.resistance});
    if (banded || !bands_.empty()) bands_.push_back(band);
    points_.push_back({values[0], values[1]});
    lines_.push_back(line_number_);
    return true;
}

// The cells whose comma could be either, decided by their column: decimal
// where another cell of it can only be (or the fields are parted by
// semicolons), thousands where another can only be that; refused where
// nothing tells, naming both readings.
bool points_reader::settle_commas() {
    for (int column = 0; column < 5; ++column) {
        if (decimal_line_[column] != 0 && thousands_line_[column] != 0)
            return fail(std::max(decimal_line_[column], thousands_line_[column]),
                        "a comma is a decimal point on line " + std::to_string(decimal_line_[column]) +
                            " and a thousands separator on line " + std::to_string(thousands_line_[column]) +
                            " of the same column; write the numbers one way");
        auto first = std::find_if(comma_cells_.begin(), comma_cells_.end(),
                                  [&](const comma_cell& c) { return c.column == column; });
        if (first == comma_cells_.end() || decimal_line_[column] != 0) continue;
        if (thousands_line_[column] == 0) {
            std::string decimal = first->text, whole = first->text;
            std::replace(decimal.begin(), decimal.end(), ',', '.');
            whole.erase(std::remove(whole.begin(), whole.end(), ','), whole.end());
            return fail(first->line, "\"" + quoted_text(first->text) + "\" may be " + decimal +
                                         " (a decimal comma) or " + whole +
                                         " (a thousands separator), and no cell of its column tells which; write " +
                                         decimal + " or " + whole +
                                         ", or part the fields with semicolons, where a comma is always decimal");
        }
        for (const comma_cell& c : comma_cells_) {
            if (c.column != column) continue;
            calibration_point& p = points_[c.row];
            if (column == 0) p.temperature = c.thousands;
            if (column == 1) p.resistance = c.thousands;
            if (column == 2) second_[c.row] = {c.thousands, c.thousands};
            if (!bands_.empty() && column == 1 && layout_.low < 0) bands_[c.row] = {c.thousands, c.thousands};
            if (!bands_.empty() && column == 3) bands_[c.row].low = c.thousands;
            if (!bands_.empty() && column == 4) bands_[c.row].high = c.thousands;
            if (layout_.value < 0 && (column == 3 || column == 4))
                p.resistance = (bands_[c.row].low + bands_[c.row].high) / 2.0;
        }
    }
    return true;
}

// A cell of the second or third column: a value, or a maker's range of
// two ("7.0-11.4", "7.0 - 11.4") read as its middle. Ranges are taken in
// resistance and volts columns.
bool points_reader::read_cell(std::string_view field, row_quantity quantity, double& value, value_band& band,
                              bool& banded) {
    std::size_t dash = std::string_view::npos;
    if (quantity != row_quantity::counts)
        for (std::size_t i = 1; i < field.size(); ++i) {
            char before = field[i - 1];
            bool after_number = is_digit(before) || before == '.' || before == ' ' || before == '\t';
            if (field[i] == '-' && after_number && (i < 2 || (field[i - 1] != 'e' && field[i - 1] != 'E'))) {
                dash = i;
                break;
            }
            if (field.substr(i, 3) == "\xE2\x80\x93") {
                dash = i;
                break;
            }
        }
    row_quantity saved = quantity_;
    quantity_ = quantity;  // the readers below speak of the column they read
    int saved_power = volts_power_;
    if (both_ && quantity != row_quantity::ohms) volts_power_ = second_power_;
    auto read = [&](std::string_view text, double& v) {
        text = trimmed(text);
        return quantity == row_quantity::ohms ? read_resistance(text, v) : read_volts_or_count(text, v);
    };
    bool ok;
    if (dash == std::string_view::npos) {
        ok = read(field, value);
        band = {value, value};
        banded = false;
    } else {
        std::size_t rest = field[dash] == '-' ? dash + 1 : dash + 3;
        ok = read(field.substr(0, dash), band.low) && read(field.substr(rest), band.high);
        if (ok && !(band.low <= band.high))
            ok = fail(line_number_, "the range \"" + quoted_text(field) + "\" runs downward: write the lower value first");
        value = (band.low + band.high) / 2.0;
        banded = true;
    }
    quantity_ = saved;
    volts_power_ = saved_power;
    return ok;
}

bool points_reader::read_volts_or_count(std::string_view field, double& value) {
    decimal d;
    number_status status = number_status::not_a_number;
    if (volts_power_ == 0) {
        status = parse_number(field, value);  // volts and counts as written, at strtod's speed
    } else if (read_decimal(field, d)) {
        d.exponent += volts_power_;  // mV: the decimal value in volts, rounded once
        status = nearest_double(d, value);
    }
    if (status != number_status::ok) {
        std::string what(1, '"');
        what.append(quoted_text(field));
        what.append(status == number_status::out_of_range ? "\" is out of range for a number" : "\" is not a number");
        return fail(line_number_, what);
    }
    if (value < 0.0)
        return fail(line_number_, std::string(quantity_ == row_quantity::volts ? "voltage " : "count ") +
                                      general_text(value) + " is negative");
    return true;
}

bool points_reader::read_resistance(std::string_view field, double& value) {
    number_status status = number_status::not_a_number;
    std::string why;
    if (resistance_power_ == 0 && !ratio_) {
        status = parse_number(field, value);  // the common case, at strtod's speed
        if (status == number_status::not_a_number) status = ohms_value(field, value, why);
    } else {
        ohms_word w = read_ohms(field);
        if (w.status == ohms_word::ok && w.suffixed) {
            std::string what(1, '"');
            what.append(quoted_text(field)).append("\" has a unit of its own, but the header gives ");
            what.append(ratio_ ? "ratios to R25" : resistance_power_ == 3 ? "the resistances in kΩ" : "the resistances in MΩ");
            return fail(line_number_, what);
        }
        if (w.status == ohms_word::ok) {
            // The decimal value in ohms, rounded once: 8.12 kΩ reads as 8120 does.
            decimal ohms = ratio_ ? times(w.ohms, *r25_) : w.ohms;
            if (!ratio_) ohms.exponent += resistance_power_;
            status = nearest_double(ohms, value);
        }
        if (status != number_status::ok) ohms_value(field, value, why);
    }
    if (status == number_status::ok) return true;
    if (why.empty() || status == number_status::out_of_range) {
        why.assign(1, '"').append(quoted_text(field));
        why.append(status == number_status::out_of_range ? "\" is out of range for a number" : "\" is not a number");
    }
    return fail(line_number_, why);
}

bool points_reader::add(std::string_view text) {
    if (!started_) {
        // UTF-16's byte order mark decides the encoding: wait for two bytes.
        std::size_t take = std::min<std::size_t>(2 - head_.size(), text.size());
        head_.append(text.substr(0, take));
        text.remove_prefix(take);
        if (head_.size() < 2) return true;
        started_ = true;
        std::string head;
        head.swap(head_);
        if (head == "\xFF\xFE" || head == "\xFE\xFF") {
            utf16_.emplace(head[0] == '\xFE');
        } else if (!read_text(head)) {
            return false;
        }
    }
    if (utf16_) return read_text(utf16_->decode(text));
    return read_text(text);
}

bool points_reader::read_text(std::string_view text) {
    while (!failed_ && !text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view piece = text.substr(0, end);
        if (partial_.size() + piece.size() > longest_table_line)
            return fail(line_number_ + 1, "line is longer than " + std::to_string(longest_table_line) + " bytes");
        if (end == std::string_view::npos) {
            partial_.append(piece);
            return true;
        }
        text.remove_prefix(end + 1);
        if (partial_.empty()) {
            read_line(piece);
        } else {
            partial_.append(piece);
            read_line(partial_);
            partial_.clear();
        }
    }
    return !failed_;
}

bool points_reader::finish() {
    if (failed_) return false;
    if (!started_) {
        started_ = true;
        std::string head;
        head.swap(head_);
        if (!read_text(head)) return false;
    }
    if (utf16_ && !read_text(utf16_->finish())) return false;
    if (!partial_.empty()) {
        std::string last;
        last.swap(partial_);
        if (!read_line(last)) return false;
    }
    if (!settle_commas()) return false;
    std::size_t n = points_.size();
    if (n < fewest_)
        return fail(0, std::to_string(n) + (n == 1 ? " point" : " points") + ", but at least " +
                           std::to_string(fewest_) + " are needed");
    if (n < 3) return true;  // a line to follow
    if (n == 3) {
        // Three points are solved exactly, which needs three resistances.
        for (std::size_t j = 1; j < 3; ++j)
            for (std::size_t i = 0; i < j; ++i)
                if (points_[i].resistance == points_[j].resistance)
                    return fail(lines_[j], quantity_word() + " " + general_text(points_[j].resistance) +
                                               " is also on line " + std::to_string(lines_[i]));
        return true;
    }
    // A fit takes repeated resistances (a logger repeats them) but needs
    // three different ones to fix three coefficients.
    double first = points_[0].resistance, second = first;
    for (const calibration_point& p : points_) {
        if (p.resistance == first || p.resistance == second) continue;
        if (second != first) return true;
        second = p.resistance;
    }
    return fail(0, "the points have fewer than 3 different " + quantity_word() + "s");
}

void points_reader::expect_rows(std::size_t rows) {
    // Reserved address space costs nothing until a row is written there.
    rows = std::min(rows, largest_table_rows);
    points_.reserve(rows);
    lines_.reserve(rows);
}


}  // namespace thermtab
