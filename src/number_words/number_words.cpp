/*
 * Reads decimal text, above all resistances in ohms, as exact decimals and turns them into doubles
 * only at the end. read_decimal yields a `decimal`, a digit string and a power-of-ten exponent,
 * normalised so that zero has no digits and no digit string begins or ends with '0'. read_ohms
 * strips the unit, handles multiplier and letter-for-point forms, and reports prefixes ohms are
 * not written with; ohms_value then rounds the result once and builds the error message. Every
 * exponent passes through bounded, so sums of exponents cannot overflow. The rest are text helpers
 * for messages: list splitting, UTF-8 checking, quoting and a case-insensitive edit distance.
 */
#include "number_words/number_words.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace thermtab {

// Always yields at least one part: empty text gives one empty part, and "a,,b" gives "a", "" and
// "b".
std::vector<std::string_view> list_parts(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t at = 0;;) {
        std::size_t end = text.find(separator, at);
        parts.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) return parts;
        at = end + 1;
    }
}

namespace {

// ASCII only; bytes of UTF-8 sequences pass through unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// An exponent far beyond any double's, kept from overflowing the sum.
constexpr long long exponent_bound = 1'000'000'000'000LL;

// Clamps to ±exponent_bound, so a written exponent of any length still leaves room for adding a
// digit count.
long long bounded(long long e) { return e > exponent_bound ? exponent_bound : e < -exponent_bound ? -exponent_bound : e; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// Leading zeros dropped, trailing zeros moved into the exponent.
void normalise(decimal& d) {
    // All zeros or no digits at all make zero, whose exponent is reset so every zero compares
    // alike.
    std::size_t first = d.digits.find_first_not_of('0');
    if (first == std::string::npos) {
        d.digits.clear();
        d.exponent = 0;
        return;
    }
    d.digits.erase(0, first);
    std::size_t last = d.digits.find_last_not_of('0');
    // Example: "0120" with exponent -1 becomes "12" with exponent 0.
    d.exponent = bounded(d.exponent + static_cast<long long>(d.digits.size() - last - 1));
    d.digits.erase(last + 1);
}

// The omega as text may hold it: U+03A9 or the ohm sign U+2126.
std::size_t omega_at_end(std::string_view text) {
    for (std::string_view omega : {std::string_view("\xCE\xA9"), std::string_view("\xE2\x84\xA6")})
        if (text.size() >= omega.size() && text.substr(text.size() - omega.size()) == omega) return omega.size();
    return 0;
}

bool ends_with_word(std::string_view text, std::string_view word) {
    if (text.size() < word.size()) return false;
    std::string_view end = text.substr(text.size() - word.size());
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lower(end[i]) != word[i]) return false;
    return true;
}

// Prefixes of the metric system that ohms are never written with here.
bool is_other_prefix(std::string_view p) {
    static const std::string_view others[] = {"m", "u", "\xC2\xB5", "\xCE\xBC", "n", "p", "f", "a",
                                              "G", "T", "P", "E", "c", "d", "h", "da"};
    for (std::string_view o : others)
        if (p == o) return true;
    return false;
}

// k and K give 3, M gives 6, and R or r stands for the point alone; lower-case 'm' gives -1
// because it is milli.
int prefix_power(char p) { return p == 'k' || p == 'K' ? 3 : p == 'M' ? 6 : p == 'R' || p == 'r' ? 0 : -1; }

}  // namespace

// Needs a digit before or after an optional point, so ".5" and "5." pass but "." does not; an 'e'
// must be followed by at least one digit.
bool is_decimal_number(const char* p) {
    if (*p == '+' || *p == '-') ++p;
    bool digits = false;
    for (; is_digit(*p); ++p) digits = true;
    if (*p == '.')
        for (++p; is_digit(*p); ++p) digits = true;
    if (!digits) return false;
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-') ++p;
        if (!is_digit(*p)) return false;
        while (is_digit(*p)) ++p;
    }
    return *p == '\0';
}

bool is_decimal_number(std::string_view text) {
    decimal ignored;
    return read_decimal(text, ignored);
}

bool read_decimal(std::string_view text, decimal& value) {
    decimal d;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) d.negative = text[i++] == '-';
    bool digits = false;
    // Each digit after the point lowers the exponent by one: "1.25e2" gives "125" with exponent -2
    // + 2 = 0.
    for (; i < text.size() && is_digit(text[i]); ++i, digits = true) d.digits += text[i];
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && is_digit(text[i]); ++i, digits = true) {
            d.digits += text[i];
            --d.exponent;
        }
    if (!digits) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (i == text.size() || !is_digit(text[i])) return false;
        long long e = 0;
        // Clamped at every step, so a hundred-digit exponent cannot overflow.
        for (; i < text.size() && is_digit(text[i]); ++i) e = bounded(e * 10 + (text[i] - '0'));
        d.exponent = bounded(d.exponent + (negative ? -e : e));
    }
    // Trailing text makes the whole read fail, and `value` is then left as it was.
    if (i != text.size()) return false;
    normalise(d);
    value = std::move(d);
    return true;
}

decimal times(const decimal& a, const decimal& b) {
    decimal p;
    p.negative = a.negative != b.negative;
    // A zero operand gives zero, which still carries the sign of the product.
    if (a.digits.empty() || b.digits.empty()) return p;
    std::vector<int> sum(a.digits.size() + b.digits.size(), 0);
    // Schoolbook multiplication: digit i times digit j lands at i + j + 1, and its carry moves
    // left at once, so the a + b slots always suffice; a leading zero in slot 0 is removed by
    // normalise.
    for (std::size_t i = a.digits.size(); i-- > 0;)
        for (std::size_t j = b.digits.size(); j-- > 0;) {
            int at = static_cast<int>(i + j + 1);
            sum[at] += (a.digits[i] - '0') * (b.digits[j] - '0');
            sum[at - 1] += sum[at] / 10;
            sum[at] %= 10;
        }
    for (int d : sum) p.digits += static_cast<char>('0' + d);
    p.exponent = bounded(a.exponent + b.exponent);
    normalise(p);
    return p;
}

number_status nearest_double(const decimal& value, double& result) {
    if (value.digits.empty()) {
        result = value.negative ? -0.0 : 0.0;
        return number_status::ok;
    }
    // The text has no decimal point, so the locale's point character cannot change what strtod
    // reads.
    std::string text = (value.negative ? "-" : "") + value.digits + "e" + std::to_string(value.exponent);
    result = std::strtod(text.c_str(), nullptr);  // correctly rounded: the double nearest the decimal
    // A nonzero decimal that underflows to zero counts as out of range, just like one that
    // overflows.
    if (std::isinf(result) || result == 0.0) return number_status::out_of_range;
    return number_status::ok;
}

bool mentions_ohms(std::string_view word) {
    for (std::size_t i = 0; i + 3 <= word.size(); ++i)
        if (lower(word[i]) == 'o' && lower(word[i + 1]) == 'h' && lower(word[i + 2]) == 'm') return true;
    return word.find("\xCE\xA9") != std::string_view::npos || word.find("\xE2\x84\xA6") != std::string_view::npos;
}

int ohms_unit_power(std::string_view word) {
    // One trailing 's' goes first, so "kOhms" becomes "kOhm", leaving the prefix "k" and the power
    // 3.
    if (ends_with_word(word, "s")) word.remove_suffix(1);
    std::string_view prefix;
    if (std::size_t n = omega_at_end(word); n > 0)
        prefix = word.substr(0, word.size() - n);
    else if (ends_with_word(word, "ohm"))
        prefix = word.substr(0, word.size() - 3);
    else
        return -1;
    if (prefix.empty()) return 0;
    if (prefix == "k" || prefix == "K" || prefix == "kilo" || prefix == "Kilo" || prefix == "kil" || prefix == "Kil") return 3;
    if (prefix == "M" || prefix == "meg" || prefix == "Meg" || prefix == "mega" || prefix == "Mega") return 6;
    return -1;
}

ohms_word read_ohms(std::string_view text) {
    ohms_word w;
    std::string_view rest = trimmed(text);
    // The unit: Ω or ohm(s), after the number or its multiplier.
    if (std::size_t n = omega_at_end(rest); n > 0) {
        rest.remove_suffix(n);
        w.suffixed = true;
    } else if (ends_with_word(rest, "ohms") || ends_with_word(rest, "ohm")) {
        // Test "ohms" first; otherwise "ohm" would match only the last four letters.
        rest.remove_suffix(ends_with_word(rest, "ohms") ? 4 : 3);
        w.suffixed = true;
    }
    rest = trimmed(rest);
    // A bare number with or without its unit: "4.7", "4.7 ohm".
    if (read_decimal(rest, w.ohms)) {
        w.status = rest.empty() ? ohms_word::not_a_number : ohms_word::ok;
        return w;
    }
    // A multiplier after the number: 4.7k, 1.2 k, 1M.
    if (!rest.empty() && prefix_power(rest.back()) > 0 && read_decimal(trimmed(rest.substr(0, rest.size() - 1)), w.ohms)) {
        // Example: "4.7k" reads as "47" with exponent -1, and adding 3 gives 4700.
        w.ohms.exponent += prefix_power(rest.back());
        w.suffixed = true;
        w.status = ohms_word::ok;
        return w;
    }
    // A letter for the decimal point: 2k2, 4R7, 820R, R47, 1M5.
    std::size_t letter = rest.find_first_not_of("0123456789");
    // Only the first non-digit may be a letter, and digits alone may follow it, so "2k2x" and a
    // lone "k" fall through.
    if (letter != std::string_view::npos && prefix_power(rest[letter]) >= 0 && rest.size() > 1 &&
        rest.find_first_not_of("0123456789", letter + 1) == std::string_view::npos) {
        // A missing side becomes "0": "R47" reads as 0.47 and "820R" as 820.0.
        std::string number(letter == 0 ? "0" : rest.substr(0, letter));
        number += '.';
        number += letter + 1 == rest.size() ? "0" : rest.substr(letter + 1);
        read_decimal(number, w.ohms);
        w.ohms.exponent += prefix_power(rest[letter]);
        w.suffixed = true;
        w.status = ohms_word::ok;
        return w;
    }
    // A metric prefix ohms are not written with: 4.7m, 2 G.
    std::size_t tail = rest.find_last_of("0123456789.") ;
    if (tail != std::string_view::npos) {
        std::string_view prefix = trimmed(rest.substr(tail + 1));
        decimal ignored;
        if (is_other_prefix(prefix) && read_decimal(trimmed(rest.substr(0, tail + 1)), ignored)) {
            w.status = ohms_word::unknown_prefix;
            w.prefix = prefix;
        }
    }
    return w;
}

number_status ohms_value(std::string_view text, double& value, std::string& why) {
    ohms_word w = read_ohms(text);
    // Anything read_ohms did not accept counts as not a number; `why` is written only on failure.
    number_status status = number_status::not_a_number;
    if (w.status == ohms_word::ok) status = nearest_double(w.ohms, value);
    if (status == number_status::ok) return status;
    std::string quoted(1, '"');
    quoted.append(text).append(1, '"');
    if (w.status == ohms_word::unknown_prefix)
        why = quoted + ": ohms take k or M as a prefix, not " + w.prefix;
    else if (status == number_status::out_of_range)
        why = quoted + " is out of range for a number";
    else
        why = quoted + " is not a number";
    return status;
}

std::string plain_text(const decimal& value) {
    if (value.digits.empty()) return "0";
    std::string text = value.negative ? "-" : "";
    long long size = static_cast<long long>(value.digits.size());
    long long point = size + value.exponent;  // digits before the point
    // Exponents beyond 40 places keep the digits-e-exponent form: "47" with exponent 50 writes as
    // "47e50".
    if (value.exponent > 40 || point < -40) return text + value.digits + "e" + std::to_string(value.exponent);
    if (value.exponent >= 0) return text + value.digits + std::string(static_cast<std::size_t>(value.exponent), '0');
    // Example: "47" with exponent -4 gives point -2, so the text is "0.0047".
    if (point <= 0) return text + "0." + std::string(static_cast<std::size_t>(-point), '0') + value.digits;
    std::string digits = value.digits;
    digits.insert(static_cast<std::size_t>(point), 1, '.');
    return text + digits;
}

bool plain_ohms(std::string_view text, std::string& plain, std::string& why) {
    double value = 0.0;
    if (ohms_value(text, value, why) != number_status::ok) return false;
    std::string_view bare = trimmed(text);
    // Text already in decimal form is returned as written, trailing zeros included, so "4.70"
    // stays "4.70".
    if (is_decimal_number(bare)) {
        plain = std::string(bare);
        return true;
    }
    plain = plain_text(read_ohms(text).ohms);
    return true;
}

namespace {

// Length of the valid UTF-8 sequence at the start of the non-empty `text`, or 0 when it is not
// one.
std::size_t utf8_length(std::string_view text) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char b = byte(0);
    if (b < 0x80) return 1;
    // Continuation bytes and 0xC0 and 0xC1, which could only begin overlong forms, get n = 0.
    std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (n == 0 || b > 0xF4 || text.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i)
        if ((byte(i) & 0xC0) != 0x80) return 0;
    if (b == 0xE0 && byte(1) < 0xA0) return 0;  // overlong
    if (b == 0xED && byte(1) >= 0xA0) return 0;  // surrogate
    if (b == 0xF0 && byte(1) < 0x90) return 0;  // overlong
    if (b == 0xF4 && byte(1) >= 0x90) return 0;  // past U+10FFFF
    return n;
}

// Tab and carriage return are not counted as control characters here.
bool is_control(unsigned char c) { return (c < 0x20 && c != '\t' && c != '\r') || c == 0x7F; }

}  // namespace

std::size_t edit_distance(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // One row does the work: `diagonal` holds the previous row's entry at j - 1 before it is
        // overwritten. Example: "ohm" against "Ohms" gives 1.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::size_t first_non_text(std::string_view line) {
    for (std::size_t i = 0; i < line.size();) {
        auto c = static_cast<unsigned char>(line[i]);
        if (is_control(c)) return i;
        std::size_t n = utf8_length(line.substr(i));
        // An invalid sequence is reported at its first byte.
        if (n == 0) return i;
        i += n;
    }
    return std::string_view::npos;
}

std::string quoted_text(std::string_view text, std::size_t longest) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    std::size_t shown = 0;
    for (std::size_t i = 0; i < text.size();) {
        // `longest` counts characters shown, where an escaped byte is one character; "..." is
        // added only when text is left over.
        if (shown >= longest) {
            out += "...";
            break;
        }
        auto c = static_cast<unsigned char>(text[i]);
        std::size_t n = is_control(c) || c == '\r' ? 0 : utf8_length(text.substr(i));  // a tab stays a tab
        if (n == 0) {
            // Control bytes, CR and bytes outside a valid sequence are shown as lowercase hex
            // escapes: byte 1 becomes "\x01".
            out.append("\\x").append(1, hex[c >> 4]).append(1, hex[c & 15]);
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
        ++shown;
    }
    return out;
}

}  // namespace thermtab
