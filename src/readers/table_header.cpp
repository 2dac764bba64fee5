#include "readers/table_header.h"

#include <algorithm>

#include "number_words/number_words.h"

namespace thermtab {

namespace {

// The names of columns, lower-cased, '_' kept: what makers, spreadsheets and
// loggers write above a column.
struct column_name {
    std::string_view word;
    column_kind kind;
    int bound = 0;  // a maker's min (-1) or max (+1) column of resistances
};
constexpr column_name column_names[] = {
    {"t", column_kind::temperature},        {"temp", column_kind::temperature},
    {"temperature", column_kind::temperature}, {"temperatures", column_kind::temperature},
    {"thermometer", column_kind::temperature}, {"ect", column_kind::temperature},
    {"clt", column_kind::temperature},      {"iat", column_kind::temperature},
    {"r", column_kind::resistance},         {"res", column_kind::resistance},
    {"resistance", column_kind::resistance}, {"rt", column_kind::resistance},
    {"r_t", column_kind::resistance},       {"rntc", column_kind::resistance},
    {"r_ntc", column_kind::resistance},     {"rnom", column_kind::resistance},
    {"r_nom", column_kind::resistance},     {"rcenter", column_kind::resistance},
    {"r_center", column_kind::resistance},  {"rtyp", column_kind::resistance},
    {"r_typ", column_kind::resistance},     {"r25", column_kind::resistance},
    {"r_25", column_kind::resistance},      {"rmin", column_kind::resistance, -1},
    {"r_min", column_kind::resistance, -1}, {"rmax", column_kind::resistance, 1},
    {"r_max", column_kind::resistance, 1},  {"u", column_kind::volts},
    {"volt", column_kind::volts},           {"volts", column_kind::volts},
    {"voltage", column_kind::volts},        {"count", column_kind::counts},
    {"counts", column_kind::counts},        {"adc", column_kind::counts},
    {"adc_count", column_kind::counts},     {"adc_counts", column_kind::counts},
    {"time", column_kind::time},            {"timestamp", column_kind::time},
    {"elapsed", column_kind::time},
};
// Words that make a resistance column a maker's min, nominal or max: "R min".
constexpr column_name bound_words[] = {
    {"min", column_kind::resistance, -1}, {"minimum", column_kind::resistance, -1},
    {"nom", column_kind::resistance, 0},  {"nominal", column_kind::resistance, 0},
    {"typ", column_kind::resistance, 0},  {"max", column_kind::resistance, 1},
    {"maximum", column_kind::resistance, 1},
};
// A clock's units, taken on a time column only.
constexpr std::string_view time_units[] = {"s", "sec", "seconds", "ms", "min", "h", "hh:mm:ss"};

// Units, lower-cased, with ° dropped and ℃ ℉ µ written c, f, u.
struct temperature_unit {
    std::string_view word;
    char unit;
};
constexpr temperature_unit temperature_units[] = {
    {"c", 'C'}, {"degc", 'C'}, {"celsius", 'C'}, {"centigrade", 'C'},
    {"f", 'F'}, {"degf", 'F'}, {"fahrenheit", 'F'},
    {"k", 'K'}, {"degk", 'K'}, {"kelvin", 'K'},  {"kelvins", 'K'},
};
struct volts_unit {
    std::string_view word;
    int power;
};
constexpr volts_unit volts_units[] = {{"v", 0}, {"mv", -3}, {"uv", -6}, {"kv", 3}};
// On a resistance column a multiplier alone is a unit too: R (k).
constexpr volts_unit resistance_multipliers[] = {{"k", 3}, {"m", 6}};

// A word as a message quotes it, built with appends (GCC 12's -Wrestrict
// misreads a one-character literal before a string).
std::string quote(std::string_view text) { return std::string(1, '"').append(quoted_text(text)).append(1, '"'); }

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == ',' || c == ';'; }
bool is_open(char c) { return c == '(' || c == '[' || c == '{'; }
bool is_close(char c) { return c == ')' || c == ']' || c == '}'; }

// Lower-cased, ° dropped, ℃ ℉ µ μ as c f u: the form the tables hold.
std::string folded(std::string_view word) {
    std::string out;
    for (std::size_t i = 0; i < word.size(); ++i) {
        std::string_view rest = word.substr(i);
        if (rest.substr(0, 2) == "\xC2\xB0") {  // °
            ++i;
        } else if (rest.substr(0, 3) == "\xE2\x84\x83" || rest.substr(0, 3) == "\xE2\x84\x89") {  // ℃ ℉
            out += rest[2] == '\x83' ? 'c' : 'f';
            i += 2;
        } else if (rest.substr(0, 2) == "\xC2\xB5" || rest.substr(0, 2) == "\xCE\xBC") {  // µ μ
            out += 'u';
            ++i;
        } else {
            char c = word[i];
            out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    return out;
}

template <class Table>
auto find_word(const Table& table, std::string_view word) -> decltype(&table[0]) {
    for (const auto& entry : table)
        if (entry.word == word) return &entry;
    return nullptr;
}

const char* kind_name(column_kind k) {
    switch (k) {
    case column_kind::temperature: return "temperature";
    case column_kind::resistance: return "resistance";
    case column_kind::ratio: return "ratio";
    case column_kind::volts: return "volts";
    case column_kind::counts: return "counts";
    case column_kind::time: return "time";
    case column_kind::other: return "other";
    }
    return "";
}

bool is_time_unit(std::string_view folded_word) {
    return std::find(std::begin(time_units), std::end(time_units), folded_word) != std::end(time_units);
}

// "R/R25", "RT/R25", "R/Rn": resistances as ratios to a reference.
bool names_ratio(const std::string& w) {
    std::size_t slash = w.find('/');
    if (slash == std::string::npos) return false;
    std::string before = w.substr(0, slash), after = w.substr(slash + 1);
    return (before == "r" || before == "rt") && after.size() >= 2 && after[0] == 'r' &&
           std::all_of(after.begin() + 1, after.end(), [](char c) { return is_digit(c) || is_letter(c); });
}

class header_reader {
public:
    table_header read(std::string_view header);

private:
    void word(std::string_view text, bool boundary);
    void unit(std::string_view text);
    bool refuse(std::string why) {
        if (h_.refusal.empty()) h_.refusal = std::move(why);
        return false;
    }
    // Puts `text` on the current column as its unit; false when it is none
    // of that column's (said when `say`).
    bool put_unit(header_column& column, std::string_view text, bool say);
    header_column* current() { return current_ ? &h_.columns.back() : nullptr; }
    void start(column_kind kind, std::string_view name, int bound = 0) {
        h_.columns.push_back({kind, std::string(name)});
        h_.columns.back().bound = bound;
        current_ = true;
        cell_named_ = true;
    }
    // The end of a cell of a spreadsheet's header: one that named no column
    // is a column thermtab reads past.
    void end_cell(std::string_view cell);
    bool resolve_layout();

    table_header h_;
    bool current_ = false;
    bool cells_ = false;       // the header is parted into cells by commas, semicolons or tabs
    bool cell_named_ = false;  // the cell being read has named its column
};

bool header_reader::put_unit(header_column& column, std::string_view text, bool say) {
    std::string w = folded(text);
    const temperature_unit* t = find_word(temperature_units, w);
    const volts_unit* v = find_word(volts_units, w);
    int ohms = mentions_ohms(text) ? ohms_unit_power(text) : -1;
    const volts_unit* multiplier = find_word(resistance_multipliers, w);
    std::string quoted = quote(text);
    std::string on = std::string(" on the ").append(kind_name(column.kind)).append(" column ").append(quote(column.name));
    auto set = [&](int power, char temperature) {
        if (column.unit_named && column.kind == column_kind::temperature && column.temperature != temperature) {
            h_.temperature_unit = '?';
            return refuse("the header names more than one temperature unit");
        }
        if (column.unit_named && (column.power != power || column.temperature != temperature))
            return refuse("the header names two units on the " + std::string(kind_name(column.kind)) + " column \"" +
                          quoted_text(column.name) + "\"");
        column.unit_named = true;
        column.power = power;
        column.temperature = temperature;
        return true;
    };
    switch (column.kind) {
    case column_kind::temperature:
        if (t) return set(0, t->unit);
        if (!say) return false;
        if (v || ohms >= 0) return refuse("the header puts a unit of " + std::string(v ? "volts" : "resistance") + ", " +
                                          quoted + "," + on);
        break;
    case column_kind::resistance:
        if (ohms >= 0) return set(ohms, 0);
        if (multiplier) return set(multiplier->power, 0);
        if (!say) return false;
        if (v) return refuse("the header puts a unit of volts, " + quoted + "," + on + ": name the column U or voltage "
                             "for volts");
        if (t) return refuse("the header puts a temperature unit, " + quoted + "," + on);
        if (mentions_ohms(text))
            return refuse("the header names a resistance unit thermtab does not know, " + quoted +
                          " (it knows ohm, kohm and Mohm, also written with Ω)");
        break;
    case column_kind::volts:
        if (v) return set(v->power, 0);
        if (!say) return false;
        if (ohms >= 0) return refuse("the header puts a resistance unit, " + quoted + "," + on);
        break;
    case column_kind::counts:
        if (!say) return false;
        if (v) return refuse("the header names both volts and counts");
        if (ohms >= 0 || t) return refuse("the header puts a unit, " + quoted + "," + on + ": counts have none");
        break;
    case column_kind::ratio:
        if (!say) return false;
        break;
    case column_kind::time:
        if (is_time_unit(w)) return set(0, 0);
        if (!say) return false;
        break;
    case column_kind::other:
        return true;  // read past, with whatever unit it has
    }
    return refuse("the header names a unit thermtab does not know, " + quoted + "," + on);
}

// A word outside brackets: a column's name (its unit after '_' or '/'), or
// a unit standing alone, or a word thermtab passes over. `boundary`: a
// comma, semicolon or tab came before it (blanks alone may part the words of
// one column's name: "ADC count").
void header_reader::word(std::string_view text, bool boundary) {
    while (!text.empty() && text.back() == '.') text.remove_suffix(1);  // "Temp."
    if (text.empty()) return;
    std::string w = folded(text);
    if (names_ratio(w)) return start(column_kind::ratio, text);
    if (const column_name* name = find_word(column_names, w)) {
        header_column* column = current();
        if (column && !boundary && column->kind == name->kind && !column->unit_named) {
            column->name.append(" ").append(text);
            return;
        }
        return start(name->kind, text, name->bound);
    }
    // "R min", "R nom", "R max": a maker's columns of one resistance.
    if (const column_name* bound = find_word(bound_words, w)) {
        header_column* column = current();
        if (column && !boundary && column->kind == column_kind::resistance && !column->unit_named) {
            column->name.append(" ").append(text);
            column->bound = bound->bound;
        }
        return;
    }
    // "T/K", "R/Ohm": the unit after a slash.
    if (std::size_t slash = text.find('/'); slash != std::string_view::npos && slash > 0) {
        word(text.substr(0, slash), boundary);
        if (current_) unit(text.substr(slash + 1));
        return;
    }
    // "temp_c", "resistance_kohm": a unit after '_'; a word after '_' that is
    // no unit is part of the name ("R_nom", in the table above).
    if (std::size_t under = text.rfind('_'); under != std::string_view::npos && under > 0) {
        std::string_view part = text.substr(under + 1);
        std::string p = folded(part);
        if (find_word(temperature_units, p) || find_word(volts_units, p) || mentions_ohms(part)) {
            word(text.substr(0, under), boundary);
            if (current_) unit(part);
            return;
        }
    }
    header_column* column = cells_ && !cell_named_ ? nullptr : current();
    // A unit alone: the current column's when it has none and it fits, else
    // the name of a column of its own.
    if (column && !column->unit_named && put_unit(*column, text, false)) return;
    if (find_word(temperature_units, w) || (mentions_ohms(text) && ohms_unit_power(text) >= 0) ||
        find_word(volts_units, w)) {
        start(find_word(temperature_units, w) ? column_kind::temperature
              : find_word(volts_units, w)     ? column_kind::volts
                                              : column_kind::resistance,
              text);
        put_unit(*current(), text, true);
    } else if (mentions_ohms(text)) {
        refuse("the header names a resistance unit thermtab does not know, \"" + quoted_text(text) +
               "\" (it knows ohm, kohm and Mohm, also written with Ω)");
    }
    // Any other word ("or", "nominal") says nothing of the columns.
}

// A unit where units are written: in brackets, after '_' or '/'.
void header_reader::unit(std::string_view text) {
    header_column* column = cells_ && !cell_named_ ? nullptr : current();
    if (!column) {
        // A unit before any name: the column it implies.
        std::string w = folded(text);
        if (find_word(temperature_units, w)) start(column_kind::temperature, text);
        else if (mentions_ohms(text)) start(column_kind::resistance, text);
        else if (find_word(volts_units, w)) start(column_kind::volts, text);
        else {
            refuse("the header names a unit thermtab does not know, \"" + quoted_text(text) + "\"");
            return;
        }
        column = current();
    }
    put_unit(*column, text, true);
}

void header_reader::end_cell(std::string_view cell) {
    while (!cell.empty() && is_separator(cell.front())) cell.remove_prefix(1);
    while (!cell.empty() && is_separator(cell.back())) cell.remove_suffix(1);
    // The cell's words without its units name its column: "Coolant ADC".
    std::string words;
    for (std::size_t i = 0, depth = 0; i < cell.size(); ++i) {
        if (is_open(cell[i])) ++depth;
        if (depth == 0) words += cell[i];
        if (is_close(cell[i]) && depth > 0) --depth;
    }
    while (!words.empty() && is_separator(words.back())) words.pop_back();
    if (cells_ && !cell_named_ && !cell.empty()) {
        start(column_kind::other, words.empty() ? cell : std::string_view(words));
        h_.columns.back().unit_named = true;  // its words are its own
    } else if (cells_ && cell_named_ && words.size() > h_.columns.back().name.size() &&
               words.find(h_.columns.back().name) != std::string::npos && words.find('_') == std::string::npos) {
        h_.columns.back().name = words;
    }
    cell_named_ = false;
}

table_header header_reader::read(std::string_view header) {
    bool boundary = true;
    cells_ = header.find_first_of(",;\t") != std::string_view::npos;
    std::size_t cell = 0;  // where the cell being read began
    for (std::size_t i = 0; i < header.size() && h_.refusal.empty();) {
        char c = header[i];
        if (is_separator(c) || is_close(c)) {
            bool parts = c == ',' || c == ';' || c == '\t';
            boundary = boundary || parts;
            if (parts) {
                end_cell(header.substr(cell, i - cell));
                cell = i + 1;
            }
            ++i;
        } else if (is_open(c)) {
            // Everything up to the closing bracket is units of the current column.
            std::size_t end = i + 1;
            while (end < header.size() && !is_close(header[end])) ++end;
            std::string_view inside = header.substr(i + 1, end - i - 1);
            for (std::size_t j = 0; j < inside.size();) {
                if (is_separator(inside[j])) {
                    ++j;
                    continue;
                }
                std::size_t start = j;
                while (j < inside.size() && !is_separator(inside[j])) ++j;
                unit(inside.substr(start, j - start));
            }
            i = end;
            boundary = false;
        } else {
            std::size_t start = i;
            while (i < header.size() && !is_separator(header[i]) && !is_open(header[i]) && !is_close(header[i])) ++i;
            word(header.substr(start, i - start), boundary);
            boundary = false;
        }
    }
    if (h_.refusal.empty()) end_cell(header.substr(std::min(cell, header.size())));
    if (!h_.refusal.empty()) return std::move(h_);
    resolve_layout();
    return std::move(h_);
}

// Which field of a row holds what, from the columns named, in any order.
bool header_reader::resolve_layout() {
    std::vector<int> temperatures, nominal, low, high, volts, counts, values, left_out;
    for (std::size_t k = 0; k < h_.columns.size(); ++k) {
        const header_column& column = h_.columns[k];
        int at = static_cast<int>(k);
        switch (column.kind) {
        case column_kind::temperature:
            temperatures.push_back(at);
            if (column.temperature != 0 && h_.temperature_unit != 0 && column.temperature != h_.temperature_unit)
                h_.temperature_unit = '?';
            if (column.temperature != 0 && h_.temperature_unit == 0) h_.temperature_unit = column.temperature;
            continue;
        case column_kind::time:
        case column_kind::other: left_out.push_back(at); continue;
        case column_kind::resistance: (column.bound < 0 ? low : column.bound > 0 ? high : nominal).push_back(at); break;
        case column_kind::volts: volts.push_back(at); break;
        case column_kind::counts: counts.push_back(at); break;
        case column_kind::ratio: nominal.push_back(at); break;
        }
        values.push_back(at);
    }
    if (h_.columns.size() > most_columns)
        return refuse("the header names " + std::to_string(h_.columns.size()) + " columns; thermtab reads " +
                      std::to_string(most_columns) + " at most: save the temperature and the value columns alone");
    if (h_.temperature_unit == '?') return refuse("the header names more than one temperature unit");
    if (!volts.empty() && !counts.empty()) return refuse("the header names both volts and counts");
    row_layout& layout = h_.layout;
    // A header that names one column or none leaves the rows as they come:
    // a temperature, then the value.
    if (h_.columns.size() < 2) {
        if (!values.empty()) {
            h_.value = h_.columns[static_cast<std::size_t>(values.front())].kind;
            h_.power = h_.columns[static_cast<std::size_t>(values.front())].power;
        }
        return true;
    }
    auto names = [&](const std::vector<int>& which) {
        std::string text;
        for (std::size_t i = 0; i < which.size(); ++i)
            text += (i == 0 ? "\"" : i + 1 == which.size() ? " and \"" : ", \"") +
                    quoted_text(h_.columns[static_cast<std::size_t>(which[i])].name) + "\"";
        return text;
    };
    std::vector<int> all(h_.columns.size());
    for (std::size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int>(k);
    const std::string advice = "; thermtab reads one temperature column and one resistance, volts or counts column "
                               "(a resistance with optional min and max, or with the volts or count read there), in "
                               "any order";
    if (temperatures.empty())
        return refuse("the header names no temperature column (it names " + names(all) +
                      "); name the thermometer's column T, Temp or Temperature, with its unit: T(°C)");
    if (temperatures.size() > 1)
        return refuse("the header names " + std::to_string(temperatures.size()) + " temperature columns, " +
                      names(temperatures) + advice);
    // The resistances' unit, named on one of its columns, holds for all.
    int power = 0;
    bool named = false, units_differ = false;
    for (int k : values) {
        const header_column& column = h_.columns[static_cast<std::size_t>(k)];
        if (column.kind != column_kind::resistance || !column.unit_named) continue;
        units_differ = units_differ || (named && column.power != power);
        power = column.power;
        named = true;
    }
    // Two cells, the other naming nothing known: the rows' value, as
    // without a header ("Temp,Value").
    if (values.empty() && h_.columns.size() == 2 && left_out.size() == 1 &&
        h_.columns[static_cast<std::size_t>(left_out.front())].kind == column_kind::other) {
        values = left_out;
        nominal = left_out;
        left_out.clear();
        h_.columns[static_cast<std::size_t>(values.front())].kind = column_kind::resistance;
    }
    bool readable = false;
    if (nominal.size() == 1 && (volts.size() + counts.size()) == 1 && low.empty() && high.empty()) {
        // The temperature, its resistance and the volts or counts read there.
        int other = volts.empty() ? counts.front() : volts.front();
        const header_column& r = h_.columns[static_cast<std::size_t>(nominal.front())];
        h_.both = r.kind == column_kind::resistance;
        readable = h_.both;
        h_.value = column_kind::resistance;
        h_.power = r.power;
        h_.second = h_.columns[static_cast<std::size_t>(other)].kind;
        h_.second_power = h_.columns[static_cast<std::size_t>(other)].power;
        h_.second_first = other < nominal.front();
        layout.value = nominal.front();
        layout.second = other;
    } else if (values.size() == 1 && low.empty() && high.empty()) {
        readable = true;
        const header_column& v = h_.columns[static_cast<std::size_t>(values.front())];
        h_.value = v.kind;
        h_.power = v.kind == column_kind::resistance ? power : v.power;
        layout.value = values.front();
    } else if (low.size() == 1 && high.size() == 1 && nominal.size() <= 1 && volts.empty() && counts.empty() &&
               (nominal.empty() || h_.columns[static_cast<std::size_t>(nominal.front())].kind == column_kind::resistance)) {
        // A maker's min, nominal and max; min and max alone are a range.
        readable = true;
        h_.value = column_kind::resistance;
        h_.power = power;
        layout.value = nominal.empty() ? -1 : nominal.front();
        layout.low = low.front();
        layout.high = high.front();
    }
    if (!readable) {
        std::vector<int> read;
        for (int k : all)
            if (std::find(left_out.begin(), left_out.end(), k) == left_out.end()) read.push_back(k);
        return refuse("the header names " + std::to_string(read.size()) + " columns, " + names(read) +
                      ", but the rows have two (a temperature, then its resistance, volts or count) or three (a "
                      "temperature, its resistance, and the volts or count read there)" + advice);
    }
    if (units_differ) return refuse("the header names two units on the resistance columns " + names(values));
    layout.fields = static_cast<int>(h_.columns.size());
    layout.temperature = temperatures.front();
    layout.left_out = left_out;
    return true;
}

}  // namespace

table_header read_table_header(std::string_view header) { return header_reader().read(header); }

}  // namespace thermtab
