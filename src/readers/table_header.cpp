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
};
constexpr column_name column_names[] = {
    {"t", column_kind::temperature},        {"temp", column_kind::temperature},
    {"temperature", column_kind::temperature}, {"temperatures", column_kind::temperature},
    {"r", column_kind::resistance},         {"res", column_kind::resistance},
    {"resistance", column_kind::resistance}, {"rt", column_kind::resistance},
    {"r_t", column_kind::resistance},       {"rntc", column_kind::resistance},
    {"r_ntc", column_kind::resistance},     {"rnom", column_kind::resistance},
    {"r_nom", column_kind::resistance},     {"rcenter", column_kind::resistance},
    {"r_center", column_kind::resistance},  {"rtyp", column_kind::resistance},
    {"r_typ", column_kind::resistance},     {"r25", column_kind::resistance},
    {"r_25", column_kind::resistance},      {"u", column_kind::volts},
    {"volt", column_kind::volts},           {"volts", column_kind::volts},
    {"voltage", column_kind::volts},        {"count", column_kind::counts},
    {"counts", column_kind::counts},        {"adc", column_kind::counts},
    {"adc_count", column_kind::counts},     {"adc_counts", column_kind::counts},
};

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
    }
    return "";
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
    void start(column_kind kind, std::string_view name) {
        h_.columns.push_back({kind, std::string(name)});
        current_ = true;
    }

    table_header h_;
    bool current_ = false;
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
        return start(name->kind, text);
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
    header_column* column = current();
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
    header_column* column = current();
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

table_header header_reader::read(std::string_view header) {
    bool boundary = true;
    for (std::size_t i = 0; i < header.size() && h_.refusal.empty();) {
        char c = header[i];
        if (is_separator(c) || is_close(c)) {
            boundary = boundary || c == ',' || c == ';' || c == '\t';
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
    if (!h_.refusal.empty()) return std::move(h_);
    // The temperature's unit: that of its column (or columns, when they agree).
    std::size_t values = 0;
    bool value_first = false, temperature_seen = false, volts = false, counts = false;
    for (const header_column& column : h_.columns) {
        if (column.kind == column_kind::temperature) {
            temperature_seen = true;
            if (column.temperature != 0 && h_.temperature_unit != 0 && column.temperature != h_.temperature_unit)
                h_.temperature_unit = '?';
            if (column.temperature != 0 && h_.temperature_unit == 0) h_.temperature_unit = column.temperature;
            continue;
        }
        if (!temperature_seen) value_first = true;
        volts = volts || column.kind == column_kind::volts;
        counts = counts || column.kind == column_kind::counts;
        if (values++ == 0) {
            h_.value = column.kind;
            h_.power = column.power;
        }
    }
    // Three columns: the temperature, its resistance and the volts or counts
    // read there, as factory service tables give them.
    if (h_.columns.size() == 3 && h_.columns[0].kind == column_kind::temperature && !(volts && counts)) {
        const header_column &a = h_.columns[1], &b = h_.columns[2];
        bool ab = a.kind == column_kind::resistance && (b.kind == column_kind::volts || b.kind == column_kind::counts);
        bool ba = b.kind == column_kind::resistance && (a.kind == column_kind::volts || a.kind == column_kind::counts);
        if (ab || ba) {
            const header_column &r = ab ? a : b, &other = ab ? b : a;
            h_.both = true;
            h_.value = column_kind::resistance;
            h_.power = r.power;
            h_.second = other.kind;
            h_.second_power = other.power;
            h_.second_first = ba;
            return std::move(h_);
        }
    }
    if (h_.temperature_unit == '?') {
        refuse("the header names more than one temperature unit");
    } else if (volts && counts) {
        refuse("the header names both volts and counts");
    } else if (value_first && temperature_seen) {
        refuse("the header puts the resistance first; the columns must be temperature, then resistance");
    } else if (h_.columns.size() > 2) {
        std::string names;
        for (std::size_t i = 0; i < h_.columns.size(); ++i)
            names += (i == 0 ? "\"" : i + 1 == h_.columns.size() ? " and \"" : ", \"") +
                     quoted_text(h_.columns[i].name) + "\"";
        refuse("the header names " + std::to_string(h_.columns.size()) + " columns, " + names +
               ", but the rows have two (a temperature, then its resistance, volts or count) or three (a "
               "temperature, its resistance, and the volts or count read there)");
    }
    return std::move(h_);
}

}  // namespace

table_header read_table_header(std::string_view header) { return header_reader().read(header); }

}  // namespace thermtab
