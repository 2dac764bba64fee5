// Numbers and words as people write them, shared by the command line and the
// readers of users' files (and text as a message quotes it): plain decimal syntax, and ohms as makers and schematics write
// them (10k, 4.7k, 2k2, 4R7, 820R, 1.2 kΩ, 1M). A value is kept as its
// decimal digits and a power of ten, so a scaled value (kΩ, MΩ, a ratio times
// R25) becomes the double nearest the exact decimal result, never a product
// of doubles: 8.12 kΩ reads exactly as 8120 does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace thermtab {

// Characters as every reader classes them: ASCII digits and letters, and a
// blank inside a line (space or tab; a CR before a line's end is said apart
// where it is taken for a blank).
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Edits (insert, delete, replace) that turn `a` into `b`, ignoring case: how
// near a mistyped name is to one thermtab knows.
std::size_t edit_distance(std::string_view a, std::string_view b);
inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The parts of a list as options write them, "a,b,c" (an empty text is one
// empty part; "a," ends in an empty one).
std::vector<std::string_view> list_parts(std::string_view text, char separator = ',');

// Plain decimal syntax in full: optional sign, digits with an optional
// fraction, optional exponent; nothing before or after.
bool is_decimal_number(const char* text);
bool is_decimal_number(std::string_view text);

// A decimal number exactly: (negative ? -1 : 1) x digits x 10^exponent.
struct decimal {
    bool negative = false;
    std::string digits;  // no leading zeros; empty for zero
    long long exponent = 0;
};

// `text` in plain decimal syntax as a decimal; false when it is not that.
bool read_decimal(std::string_view text, decimal& value);

// The exact product.
decimal times(const decimal& a, const decimal& b);

enum class number_status { ok, not_a_number, out_of_range };

// The double nearest `value`; out_of_range when that overflows, or is zero
// although the digits are not.
number_status nearest_double(const decimal& value, double& result);

// Ohms as written on a schematic: a decimal number, then optionally k, K or M
// (with or without blanks before it), then optionally Ω or ohm(s); or R, k, K
// or M standing for the decimal point (2k2, 4R7, 820R, 1M5). `suffixed` says
// whether the text carried a multiplier or a unit of its own.
struct ohms_word {
    enum { ok, not_a_number, unknown_prefix } status = not_a_number;
    decimal ohms;
    bool suffixed = false;
    std::string prefix;  // with unknown_prefix: the prefix that is not taken (m, u, G, ...)
};
ohms_word read_ohms(std::string_view text);

// Reads ohms into a double: plain numbers as strtod reads them, the other
// forms exactly. The message for a refusal, naming `text`, in `why`.
number_status ohms_value(std::string_view text, double& value, std::string& why);

// What a unit word names as a number of ohms: 0 for ohm, 3 for kΩ, 6 for MΩ
// (the power of ten); -1 when it names no resistance unit thermtab knows.
// `word` holds "ohm" or Ω in some form.
int ohms_unit_power(std::string_view word);

// `value` as plain decimal text, digits and a point only (2200, 4.7, 0.047,
// -1.5); with an exponent (47e300) when that would run past 40 digits.
std::string plain_text(const decimal& value);

// Ohms as a schematic writes them, rewritten as plain ohms the short options
// take (2k2 -> 2200, 4R7 -> 4.7); plain decimal text stays as it is written.
// False, with the refusal naming `text` in `why`, when it is no number of ohms.
bool plain_ohms(std::string_view text, std::string& plain, std::string& why);

// The first byte of `line` that is not text (a control character other
// than tab and CR, or a byte that is not UTF-8), or npos.
std::size_t first_non_text(std::string_view line);

// `text` as a message may quote it: bytes that are not printable text as
// \xNN escapes, cut to about `longest` characters.
std::string quoted_text(std::string_view text, std::size_t longest = 60);

// Whether `word` holds "ohm" (in any case) or an omega.
bool mentions_ohms(std::string_view word);

}  // namespace thermtab
