// Number text: the printf conversions the report uses, rendered from exact
// digits so that every C library and platform prints the same bytes.
//
// Two rules of their own apply to the f and g conversions:
//  1. The exact binary value is first rounded half away from zero to 17
//     significant decimal digits; that digit string is then rounded half away
//     from zero to the digits printed. Positions past the 17th significant
//     digit print as 0.
//  2. "%g" in exponent form writes a sign and at least three exponent digits
//     ("1.1639e-007").
//
// A number is written by the fast path (number_text_fast.h) when it can be
// and by the exact path (number_text.cpp) otherwise. Both serve the formats of
// the report, which the compiler splits and checks (format_into), and the one
// entry for a single conversion at run time (append_number).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace thermtab {

// A value's first 17 significant decimal digits, rounded half away from zero
// from its exact binary value. For a nonzero value the first digit is not '0'
// and the value is d0.d1d2...d16 x 10^exponent; zero has all digits '0' and
// exponent 0.
struct decimal17 {
    bool negative = false;
    char digits[17] = {};
    int exponent = 0;
};

// `value` must be finite.
decimal17 to_decimal17(double value);

// One printf conversion: 'd', 'f', 'g' or 's', with its precision, its width
// (padded with spaces) and the flags ' ' and '+' (sign slot) and '-' (left-justify).
struct conversion {
    char kind = 'f';
    int precision = 6;
    int width = 0;
    bool space_flag = false;
    bool plus_flag = false;
    bool left_justify = false;
};

// A growable output buffer that, unlike std::string, does not clear the room
// it reserves: text is written straight into it.
class text_buffer {
public:
    // At least `n` writable bytes after the current end.
    char* room(std::size_t n) {
        if (capacity_ - size_ < n) grow(n);
        return data_.get() + size_;
    }
    void advance(std::size_t n) { size_ += n; }
    void append(const char* text, std::size_t n) {
        std::memcpy(room(n), text, n);
        size_ += n;
    }
    const char* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    void clear() { size_ = 0; }

private:
    void grow(std::size_t n);
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// The one entry for a single number at run time: `value` as an f or g
// `conv` writes it, through the same two paths as the report's formats.
void append_number(std::string& out, double value, const conversion& conv);

// `value` as "%g" writes it, for messages.
std::string general_text(double value);

// `value` with `decimals` digits after the point, as "%.<decimals>f" writes it.
std::string fixed_text(double value, int decimals);

// Appends `value` through the exact path, padded to the conversion's width.
void append_exact_number(text_buffer& out, double value, const conversion& conv);

}  // namespace thermtab

#include "number_text/number_text_fast.h"

namespace thermtab {

// ---- Formats known when the program is compiled ---------------------------
// The compiler splits a format into pieces (literal text, then at most one
// conversion), checks each argument against its conversion and writes every
// piece with its widths and flags as constants: a table line costs little
// more than its digits.

template <std::size_t N>
struct format_string {
    char text[N] = {};
    consteval format_string(const char (&literal)[N]) {
        for (std::size_t i = 0; i < N; ++i) text[i] = literal[i];
    }
};

struct format_piece {
    std::size_t literal_begin = 0;
    std::size_t literal_length = 0;
    bool has_conversion = false;
    conversion conv;
};

template <std::size_t N>
struct parsed_format {
    format_piece pieces[N] = {};
    std::size_t count = 0;
    std::size_t conversions = 0;
    std::size_t room = 0;  // bytes a line can need besides its %s texts
};

// Room for one number conversion, and for the whole-word copies that
// formatting makes past the end of what it writes.
inline constexpr std::size_t conversion_room = 96;

// "%%" is a '%'; any other '%' must begin a conversion: flags ' ', '+', '-',
// a width, a precision and one of d f g s.
// Reached only by a format that is wrong. Not constexpr, so the compiler
// refuses such a format; it needs no exceptions, which WebAssembly lacks.
inline void format_has_a_percent_that_is_not_a_conversion() {}

template <format_string F>
consteval auto parse_format() {
    constexpr std::size_t N = sizeof F.text;
    std::string_view format(F.text, N - 1);
    parsed_format<N> result;
    result.room = conversion_room;
    auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    while (i < format.size()) {
        format_piece& piece = result.pieces[result.count++];
        piece.literal_begin = i;
        while (i < format.size() && format[i] != '%') ++i;
        piece.literal_length = i - piece.literal_begin;
        if (i == format.size()) break;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++piece.literal_length;  // the literal runs through the first '%'; the second is skipped
            i += 2;
            continue;
        }
        conversion& c = piece.conv;
        for (++i; i < format.size() && (format[i] == ' ' || format[i] == '+' || format[i] == '-'); ++i) {
            c.space_flag |= format[i] == ' ';
            c.plus_flag |= format[i] == '+';
            c.left_justify |= format[i] == '-';
        }
        for (; i < format.size() && is_digit(format[i]); ++i) c.width = c.width * 10 + (format[i] - '0');
        if (i < format.size() && format[i] == '.')
            for (c.precision = 0, ++i; i < format.size() && is_digit(format[i]); ++i)
                c.precision = c.precision * 10 + (format[i] - '0');
        if (i == format.size() || (format[i] != 'd' && format[i] != 'f' && format[i] != 'g' && format[i] != 's'))
            format_has_a_percent_that_is_not_a_conversion();
        c.kind = format[i++];
        piece.has_conversion = true;
        ++result.conversions;
        result.room += static_cast<std::size_t>(c.width) + conversion_room;
    }
    for (std::size_t k = 0; k < result.count; ++k) result.room += result.pieces[k].literal_length;
    return result;
}

template <format_string F>
inline constexpr auto compiled_format = parse_format<F>();

// Which argument piece I converts.
template <format_string F>
consteval std::size_t argument_of(std::size_t piece) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < piece; ++i)
        if (compiled_format<F>.pieces[i].has_conversion) ++n;
    return n;
}

// Where a line is being written: room reserved in `out` from `start`.
struct format_cursor {
    text_buffer& out;
    std::size_t room;
    char* start;
    char* p;
};

template <typename Arg>
constexpr std::size_t text_length(const Arg& arg) {
    if constexpr (std::is_convertible_v<const Arg&, std::string_view>)
        return std::string_view(arg).size();
    else
        return 0;
}

// Text for %s of which 32 bytes are readable from data() whatever its
// length, so that short text is copied as one whole word.
struct padded_text {
    std::string_view text;
    operator std::string_view() const { return text; }
};

template <conversion C, typename Arg>
inline void write_conversion(format_cursor& c, const Arg& arg) {
    if constexpr (C.kind == 's' && std::is_same_v<Arg, padded_text>) {
        c.p = fast::write_field(c.p, arg.text, C, 32);
    } else if constexpr (C.kind == 'd') {
        static_assert(std::is_integral_v<Arg>, "%d takes an integer");
        c.p = fast::write_integer(c.p, static_cast<std::int64_t>(arg), C);
    } else if constexpr (C.kind == 's') {
        static_assert(std::is_convertible_v<const Arg&, std::string_view>, "%s takes text");
        c.p = fast::write_field(c.p, std::string_view(arg), C);
    } else {
        static_assert(std::is_floating_point_v<Arg>, "%f and %g take a double");
        if constexpr (C.kind == 'f' && C.precision <= fast::fast_max_precision) {
            if (char* end = fast::write_fixed<C.precision>(c.p, arg, C)) {
                c.p = end;
                return;
            }
        }
        // The exact path: hand over what is written and go on with fresh room.
        c.out.advance(static_cast<std::size_t>(c.p - c.start));
        append_exact_number(c.out, arg, C);
        c.start = c.p = c.out.room(c.room);
    }
}

template <format_string F, std::size_t I, typename Tuple>
inline void write_piece(format_cursor& c, const Tuple& args) {
    constexpr format_piece P = compiled_format<F>.pieces[I];
    std::memcpy(c.p, F.text + P.literal_begin, P.literal_length);
    c.p += P.literal_length;
    if constexpr (P.has_conversion) write_conversion<P.conv>(c, std::get<argument_of<F>(I)>(args));
}

template <format_string F, std::size_t... I, typename... Args>
inline void format_pieces(text_buffer& out, std::index_sequence<I...>, const Args&... args) {
    std::size_t room = compiled_format<F>.room + (std::size_t{0} + ... + text_length(args));
    char* start = out.room(room);
    format_cursor c{out, room, start, start};
    std::tuple<const Args&...> tuple(args...);
    (write_piece<F, I>(c, tuple), ...);
    out.advance(static_cast<std::size_t>(c.p - c.start));
}

// Appends the format F with its conversions replaced by `args`, which the
// compiler checks against them.
template <format_string F, typename... Args>
inline void format_into(text_buffer& out, const Args&... args) {
    static_assert(sizeof...(Args) == compiled_format<F>.conversions, "one argument per conversion");
    format_pieces<F>(out, std::make_index_sequence<compiled_format<F>.count>{}, args...);
}

}  // namespace thermtab
