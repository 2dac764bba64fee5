#include "readers/points_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cmath>

#include "number_text/number_text.h"
#include "number_words/number_words.h"

namespace thermtab {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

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
        while (i < line.size() && (is_blank(line[i]) || line[i] == ',')) ++i;
        std::size_t start = i;
        while (i < line.size() && !is_blank(line[i]) && line[i] != ',') ++i;
        if (i > start) {
            if (count < most) fields[count] = line.substr(start, i - start);
            ++count;
        }
    }
    return count;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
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

// Words of a header: runs of ASCII letters, lower-cased; the degree signs
// U+2103 and U+2109 stand for the words "c" and "f".
template <typename Visit>
void for_each_word(std::string_view header, Visit visit) {
    for (std::size_t i = 0; i < header.size();) {
        if (header.substr(i, 3) == "\xE2\x84\x83" || header.substr(i, 3) == "\xE2\x84\x89") {
            if (!visit(header[i + 2] == '\x83' ? std::string("c") : std::string("f"))) return;
            i += 3;
            continue;
        }
        if (!is_letter(header[i])) {
            ++i;
            continue;
        }
        std::string word;
        for (; i < header.size() && is_letter(header[i]); ++i) word += lower(header[i]);
        if (!visit(word)) return;
    }
}

char unit_of_word(const std::string& w) {
    if (w == "c" || w == "degc" || w == "celsius" || w == "centigrade") return 'C';
    if (w == "f" || w == "degf" || w == "fahrenheit") return 'F';
    if (w == "k" || w == "degk" || w == "kelvin" || w == "kelvins") return 'K';
    return 0;
}

bool names_resistance(const std::string& w) {
    return w == "r" || w == "res" || w == "resistance" || w == "ohm" || w == "ohms" || w == "kohm" || w == "kohms" ||
           w == "rt" || w == "rntc";
}

// A word that names what the second column holds when it is not ohms.
bool names_volts_or_counts(const std::string& w) {
    return w == "u" || w == "volt" || w == "volts" || w == "voltage" || w == "mv" || w == "count" || w == "counts" ||
           w == "adc";
}

bool names_value_column(const std::string& w) { return names_resistance(w) || names_volts_or_counts(w); }

bool names_temperature(const std::string& w) {
    return w == "t" || w == "temp" || w == "temperature" || w == "temperatures";
}

}  // namespace


char unit_named_by_header(std::string_view header) {
    // Only words before the resistance column count: "T(°C),R(kOhm)".
    char unit = 0;
    for_each_word(header, [&](const std::string& word) {
        if (names_value_column(word)) return false;
        char u = unit_of_word(word);
        if (u != 0 && unit != 0 && u != unit) unit = '?';
        if (u != 0 && unit == 0) unit = u;
        return true;
    });
    return unit;
}

namespace {

// A header whose first word names the resistance and a later one the
// temperature has its columns the other way round.
bool resistance_first(std::string_view header) {
    int first = 0;  // 1: resistance came first
    bool temperature_later = false;
    for_each_word(header, [&](const std::string& word) {
        if (first == 0 && names_value_column(word)) first = 1;
        if (first == 0 && names_temperature(word)) first = 2;
        if (first == 1 && names_temperature(word)) temperature_later = true;
        return first != 2;
    });
    return first == 1 && temperature_later;
}

// A multiplier or unit standing alone: k, kΩ, ohm, MΩ.
bool is_unit_word(std::string_view field) {
    if (begins_like_number(field) || field.size() > 8) return false;
    ohms_word w = read_ohms("1" + std::string(field));
    return w.status == ohms_word::ok && w.suffixed;
}

// The pieces of a header that may be units: runs of letters, digits and
// non-ASCII characters (°, Ω); `marked` when one stands right after a
// bracket, a parenthesis or '_', where a unit is written.
struct header_token {
    std::string_view text;
    bool marked;
};

std::vector<header_token> header_tokens(std::string_view header) {
    std::vector<header_token> tokens;
    auto part = [](char c) { return is_letter(c) || is_digit(c) || static_cast<unsigned char>(c) >= 0x80; };
    for (std::size_t i = 0; i < header.size();) {
        if (!part(header[i])) {
            ++i;
            continue;
        }
        std::size_t start = i;
        while (i < header.size() && part(header[i])) ++i;
        char before = start > 0 ? header[start - 1] : ' ';
        tokens.push_back({header.substr(start, i - start), before == '(' || before == '[' || before == '_' || before == '{'});
    }
    return tokens;
}

std::string ascii_lower(std::string_view text) {
    std::string out;
    for (char c : text) out += lower(c);
    return out;
}

// A temperature unit as a token may write it: °C, ℃, degF, K, celsius.
bool names_temperature_unit(std::string_view token) {
    std::string word;
    for (std::size_t i = 0; i < token.size(); ++i) {
        if (token.substr(i, 2) == "\xC2\xB0") {
            ++i;
            continue;
        }
        if (token.substr(i, 3) == "\xE2\x84\x83" || token.substr(i, 3) == "\xE2\x84\x89") {
            word += token[i + 2] == '\x83' ? 'c' : 'f';
            i += 2;
            continue;
        }
        word += lower(token[i]);
    }
    return unit_of_word(word) != 0;
}

// "R/R25", "RT/R25", "R/Rn": resistances given as ratios to a reference.
bool names_ratio(std::string_view header) {
    std::string text = ascii_lower(header);
    for (std::size_t slash = text.find('/'); slash != std::string::npos; slash = text.find('/', slash + 1)) {
        std::size_t start = slash;
        while (start > 0 && is_letter(text[start - 1])) --start;
        std::string before = text.substr(start, slash - start);
        bool after = slash + 2 < text.size() + 0 && text[slash + 1] == 'r' &&
                     (is_digit(text[slash + 2]) || is_letter(text[slash + 2]));
        if ((before == "r" || before == "rt") && after) return true;
    }
    return false;
}

// What the second column holds by the header's words: volts (volt, voltage,
// or V or mV where a unit is written: U[V], voltage (V)), counts (count,
// counts, adc: adc_count), else ohms; `power` is -3 for mV. '?' when it
// names both.
char quantity_of_header(std::string_view header, int& power) {
    bool volts = false, counts = false;
    power = 0;
    for (const header_token& t : header_tokens(header)) {
        std::string w = ascii_lower(t.text);
        if (w == "count" || w == "counts" || w == "adc") counts = true;
        if (w == "volt" || w == "volts" || w == "voltage") volts = true;
        if (t.marked && (t.text == "V" || t.text == "v")) volts = true;
        if (t.marked && (t.text == "mV" || t.text == "mv")) {
            volts = true;
            power = -3;
        }
    }
    return volts && counts ? '?' : volts ? 'V' : counts ? 'N' : 'R';
}

// The resistances' unit a header names after its resistance column's name:
// the power of ten of ohms (0, 3 for kΩ, 6 for MΩ), or -1 with the word
// when it names one thermtab does not know, -2 when it names two.
int resistance_unit_of_header(std::string_view header, std::string_view& word) {
    int power = 0;
    bool named = false, in_resistance = false;
    for (const header_token& t : header_tokens(header)) {
        bool ohms = mentions_ohms(t.text);
        if (!in_resistance) in_resistance = ohms || names_resistance(ascii_lower(t.text));
        if (!in_resistance) continue;
        if (!ohms && (!t.marked || names_temperature_unit(t.text) || names_temperature(ascii_lower(t.text)) ||
                      t.text.find_first_not_of("0123456789") == std::string_view::npos))
            continue;
        int p = ohms ? ohms_unit_power(t.text) : -1;
        word = t.text;
        if (p < 0) return -1;
        if (named && p != power) return -2;
        named = true;
        power = p;
    }
    return power;
}

}  // namespace

bool points_reader::fail(int line, std::string what) {
    if (!failed_) error_ = {line, std::move(what)};
    failed_ = true;
    return false;
}

bool points_reader::read_line(std::string_view line) {
    ++line_number_;
    if (line_number_ == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);  // a spreadsheet's byte order mark
    if (std::size_t bad = first_non_text(line); bad != std::string_view::npos)
        return fail(line_number_, "not a line of text (byte " + quoted_text(line.substr(bad, 1)) + " at column " +
                                      std::to_string(bad + 1) + "): \"" + quoted_text(trimmed(line)) + "\"");
    std::string_view content = line.substr(0, line.find('#'));
    constexpr std::size_t kept = 8;
    std::string_view fields[kept];
    std::size_t count = split_fields(content, fields, kept);
    if (count == 0) return true;
    if (header_possible_) {
        header_possible_ = false;
        bool numeric = false;
        for (std::size_t i = 0; i < count && i < kept; ++i) numeric = numeric || begins_like_number(fields[i]);
        if (!numeric) {
            if (resistance_first(content))
                return fail(line_number_, "the header puts the resistance first; the columns must be temperature, "
                                          "then resistance: \"" + quoted_text(trimmed(content)) + "\"");
            header_line_ = line_number_;
            header_unit_ = unit_named_by_header(content);
            if (header_unit_ == '?')
                return fail(line_number_, "the header names more than one temperature unit: \"" +
                                              quoted_text(trimmed(content)) + "\"");
            int power = 0;
            char quantity = quantity_of_header(content, power);
            if (quantity == '?')
                return fail(line_number_, "the header names both volts and counts: \"" + quoted_text(trimmed(content)) + "\"");
            if (quantity == 'R') return read_resistance_unit(content);
            quantity_ = quantity == 'V' ? row_quantity::volts : row_quantity::counts;
            volts_power_ = power;
            return true;
        }
    }
    // "1.2 kΩ": a unit written apart from its number, after blanks only.
    if (count == 3 && is_unit_word(fields[2])) {
        const char* end = fields[1].data() + fields[1].size();
        std::string_view gap(end, static_cast<std::size_t>(fields[2].data() - end));
        if (gap.find(',') == std::string_view::npos) {
            fields[1] = std::string_view(fields[1].data(), gap.size() + fields[1].size() + fields[2].size());
            count = 2;
        }
    }
    if (count != 2)
        return fail(line_number_,
                    "expected a temperature and a resistance: \"" + quoted_text(trimmed(content)) + "\"");
    double values[2];
    number_status status = parse_number(fields[0], values[0]);
    if (status == number_status::not_a_number)
        return fail(line_number_, "\"" + quoted_text(fields[0]) + "\" is not a number");
    if (status == number_status::out_of_range)
        return fail(line_number_, "\"" + quoted_text(fields[0]) + "\" is out of range for a number");
    if (quantity_ != row_quantity::ohms) {
        if (!read_volts_or_count(fields[1], values[1])) return false;
    } else {
        if (!read_resistance(fields[1], values[1])) return false;
        if (!(values[1] > 0.0))
            return fail(line_number_, "resistance " + general_text(values[1]) + " is not positive");
    }
    if (points_.size() >= largest_table_rows)
        return fail(line_number_, "more than " + std::to_string(largest_table_rows) + " points");
    points_.push_back({values[0], values[1]});
    lines_.push_back(line_number_);
    return true;
}

bool points_reader::read_resistance_unit(std::string_view header) {
    std::string_view word;
    int power = resistance_unit_of_header(header, word);
    if (power == -2)
        return fail(line_number_, "the header names more than one resistance unit: \"" + quoted_text(trimmed(header)) + "\"");
    if (power < 0)
        return fail(line_number_, "the header names a resistance unit thermtab does not know, \"" + quoted_text(word) +
                                      "\" (it knows ohm, kohm and Mohm, also written with Ω)");
    resistance_power_ = power;
    ratio_ = names_ratio(header);
    if (ratio_ && !r25_)
        return fail(line_number_, "the header gives the resistances as ratios to R25: \"" + quoted_text(trimmed(header)) +
                                      "\"; give the resistance at 25 °C with --r25 OHMS");
    return true;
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
    if (!partial_.empty()) {
        std::string last;
        last.swap(partial_);
        if (!read_line(last)) return false;
    }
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

bool read_points(std::string_view text, std::vector<table_row>& rows, points_error& error) {
    points_reader reader;
    bool read = reader.add(text) && reader.finish();
    rows.clear();
    if (read) {
        std::vector<calibration_point> points = reader.take_points();
        std::vector<int> lines = reader.take_lines();
        for (std::size_t i = 0; i < points.size(); ++i)
            rows.push_back({points[i].temperature, points[i].resistance, lines[i]});
    }
    error = reader.error();
    return read;
}

}  // namespace thermtab
