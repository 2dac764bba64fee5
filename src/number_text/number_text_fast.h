// The fast path of the number text: for the magnitudes a table holds, both
// roundings (to 17 significant digits, then to the printed digits) are done
// in exact integer arithmetic on the double's significand,
//     |v| x 10^s = m x 5^s x 2^(e+s),
// with m x 5^s held in 128 bits. It is kept inline so that a format known
// when the program is compiled formats with constant widths. Only
// number_text.h includes this.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

namespace thermtab::fast {

__extension__ typedef unsigned __int128 uint128;

constexpr char two_digit_table[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the decimal digits of `v` so that they end just before `end`;
// returns where they start.
inline char* decimal_digits(char* end, std::uint64_t v) {
    char* d = end;
    for (; v >= 100; v /= 100) {
        d -= 2;
        std::memcpy(d, two_digit_table + 2 * (v % 100), 2);
    }
    if (v >= 10) {
        d -= 2;
        std::memcpy(d, two_digit_table + 2 * v, 2);
    } else {
        *--d = static_cast<char>('0' + v);
    }
    return d;
}

constexpr std::uint64_t power(std::uint64_t base, int n) { return n == 0 ? 1 : base * power(base, n - 1); }

template <std::uint64_t Base, std::size_t... N>
constexpr auto power_table(std::index_sequence<N...>) {
    return std::array<std::uint64_t, sizeof...(N)>{power(Base, N)...};
}

constexpr auto pow10_table = power_table<10>(std::make_index_sequence<18>{});
constexpr auto pow5_table = power_table<5>(std::make_index_sequence<24>{});

// The fast path covers 10^-5 <= |v| < 10^12 and up to 3 fraction digits.
constexpr int fast_min_exponent = -5;
constexpr int fast_max_exponent = 11;
constexpr int fast_max_precision = 3;

// Writes |value| in fixed notation with `Precision` fraction digits, or
// returns nullptr when the value lies outside the fast path's range.
template <int Precision>
[[gnu::always_inline]] inline char* fixed_digits(char* p, double value) {
    static_assert(Precision >= 0 && Precision <= fast_max_precision);
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    int biased = static_cast<int>((bits >> 52) & 0x7ff);
    if (biased == 0 || biased == 0x7ff) return nullptr;
    std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    int e = biased - 1075;
    // floor(binary exponent x log10 2): the decimal exponent, or one less.
    int exponent = ((biased - 1023) * 78913) >> 18;
    if (exponent < fast_min_exponent || exponent > fast_max_exponent) return nullptr;
    // |v| x 10^s exactly, as n / 2^k with 0 < k < 128, s chosen for 17 digits.
    int s = 16 - exponent;
    uint128 n = uint128{m} * pow5_table[s];
    int k = -(e + s);
    auto truncated = static_cast<std::uint64_t>(n >> k);
    std::uint64_t q;  // 17 digits, rounded half away from zero
    if (truncated >= pow10_table[17]) {
        // One digit more than wanted: the value has the higher exponent. With
        // 0 <= fraction < 1, floor((t + fraction) / 10 + 1/2) = (t + 5) / 10.
        ++exponent;
        q = (truncated + 5) / 10;
    } else {
        q = static_cast<std::uint64_t>((n + (uint128{1} << (k - 1))) >> k);
    }
    if (q == pow10_table[17]) {  // 99999999999999999.5 and up carry into a new digit
        q = pow10_table[16];
        ++exponent;
    }
    // q holds 17 digits, the first at 10^exponent. Round it half away from
    // zero to the digit at 10^-Precision: t is |v| x 10^Precision, rounded.
    int drop = 16 - exponent - Precision;
    std::uint64_t t;
    if (drop <= 0)
        t = q * pow10_table[-drop];
    else if (drop > 17)
        t = 0;
    else if (drop == 17)
        t = q >= 5 * pow10_table[16] ? 1 : 0;
    else
        t = q / pow10_table[drop] + (q % pow10_table[drop] >= 5 * pow10_table[drop - 1] ? 1 : 0);
    std::uint64_t whole = t / pow10_table[Precision];
    std::uint64_t fraction = t % pow10_table[Precision];
    char digits[32];
    char* end = digits + 16;
    char* d = decimal_digits(end, whole);
    std::memcpy(p, d, 16);  // at most 12 digits, and 16 bytes are readable from any d
    p += end - d;
    if constexpr (Precision > 0) {
        *p++ = '.';
        for (int i = Precision - 1; i >= 0; --i, fraction /= 10) p[i] = static_cast<char>('0' + fraction % 10);
        p += Precision;
    }
    return p;
}

// The same with the precision known only at run time.
inline char* fixed_digits(char* p, double value, int precision) {
    switch (precision) {
    case 0: return fixed_digits<0>(p, value);
    case 1: return fixed_digits<1>(p, value);
    case 2: return fixed_digits<2>(p, value);
    case 3: return fixed_digits<3>(p, value);
    default: return nullptr;
    }
}

// The sign character a conversion writes, or 0 for none.
inline char sign_char(bool negative, const conversion& conv) {
    if (negative) return '-';
    if (conv.plus_flag) return '+';
    if (conv.space_flag) return ' ';
    return 0;
}

// Writes `count` spaces; short runs as one whole-word copy.
inline char* write_spaces(char* p, std::size_t count) {
    if (count <= 16)
        std::memcpy(p, "                ", 16);
    else
        std::memset(p, ' ', count);
    return p + count;
}

// Writes `text` padded to the conversion's width. When 32 bytes are readable
// at text.data() (`body_room`), text of at most 32 bytes is copied as one
// 32-byte word; longer text is copied as it is.
inline char* write_field(char* p, std::string_view text, const conversion& conv, std::size_t body_room = 0) {
    std::size_t pad = static_cast<std::size_t>(conv.width) > text.size() ? conv.width - text.size() : 0;
    if (!conv.left_justify) p = write_spaces(p, pad);
    std::memcpy(p, text.data(), body_room >= 32 && text.size() <= 32 ? 32 : text.size());
    p += text.size();
    if (conv.left_justify) p = write_spaces(p, pad);
    return p;
}

// "%3d" of 0..999, the table's counts and bytes, four bytes an entry.
constexpr auto three_digit_table = [] {
    std::array<char, 4000> table{};
    for (int v = 0; v < 1000; ++v) {
        table[4 * v] = v >= 100 ? static_cast<char>('0' + v / 100) : ' ';
        table[4 * v + 1] = v >= 10 ? static_cast<char>('0' + v / 10 % 10) : ' ';
        table[4 * v + 2] = static_cast<char>('0' + v % 10);
    }
    return table;
}();

inline char* write_integer(char* p, std::int64_t v, const conversion& conv) {
    if (conv.width == 3 && !conv.left_justify && !conv.plus_flag && !conv.space_flag && v >= 0 && v < 1000) {
        std::memcpy(p, three_digit_table.data() + 4 * v, 4);  // one word; the fourth byte is overwritten later
        return p + 3;
    }
    char buffer[64];
    char* end = buffer + 32;
    std::uint64_t m = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    char* d = decimal_digits(end, m);
    if (char sign = sign_char(v < 0, conv)) *--d = sign;
    return write_field(p, std::string_view(d, static_cast<std::size_t>(end - d)), conv, 32);
}

// An f conversion through the fast path; nullptr when the value needs the
// exact one. `Precision` is the conversion's, or -1 when known only at run time.
template <int Precision = -1>
inline char* write_fixed(char* p, double v, const conversion& conv) {
    char body[64];
    char* b = body;
    if (char sign = sign_char(std::signbit(v), conv)) *b++ = sign;
    if constexpr (Precision >= 0)
        b = fixed_digits<Precision>(b, v);
    else
        b = fixed_digits(b, v, conv.precision);
    if (!b) return nullptr;
    return write_field(p, std::string_view(body, static_cast<std::size_t>(b - body)), conv, 32);
}

}  // namespace thermtab::fast
