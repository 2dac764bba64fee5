/*
 * Converts text into UTF-8 from two encodings: Windows-1252, mapped byte by byte, and UTF-16 of
 * either byte order, decoded in pieces. windows_1252_to_utf8 works in one pass and refuses the
 * whole text when it meets an undefined byte. utf16_decoder keeps a pending odd byte and a pending
 * high surrogate between calls to decode, so a piece may end anywhere. finish must be called after
 * the last piece to flush what is still pending. Both paths write their code points through
 * append_utf8.
 */
#include "readers/text_encoding.h"

namespace thermtab {

namespace {

// Chooses 1 to 4 bytes by the code point's range and spreads its bits over them; for example, 0xB0
// is below 0x800, so it becomes 0xC2 0xB0.
void append_utf8(std::uint32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Windows-1252's bytes 80..9F (0: undefined); A0..FF are Latin-1's.
constexpr std::uint16_t windows_1252_high[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

}  // namespace

std::optional<std::string> windows_1252_to_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char ch : text) {
        auto b = static_cast<unsigned char>(ch);
        std::uint32_t c = b;
        // Only bytes 80..9F differ from Latin-1 and go through the table; a 0 there means the byte
        // has no character, and the whole text gets no value.
        if (b >= 0x80 && b < 0xA0) {
            c = windows_1252_high[b - 0x80];
            if (c == 0) return std::nullopt;
        }
        append_utf8(c, out);
    }
    return out;
}

void utf16_decoder::put(std::uint32_t unit, std::string& out) {
    // A high surrogate is pending: a low one completes it, so D83D DE00 gives 0x10000 + (0x3D <<
    // 10) + 0x200 = 0x1F600; anything else turns the lone high surrogate into U+FFFD and is then
    // handled on its own below.
    if (high_ != 0) {
        std::uint32_t high = high_;
        high_ = 0;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return append_utf8(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00), out);
        append_utf8(0xFFFD, out);
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        high_ = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
        append_utf8(0xFFFD, out);
    } else {
        append_utf8(unit, out);
    }
}

std::string utf16_decoder::decode(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() / 2 + 4);
    for (char ch : bytes) {
        auto b = static_cast<unsigned char>(ch);
        // odd_ below 0 means no byte is waiting; the first byte of a unit is held, even across
        // calls, until its partner arrives.
        if (odd_ < 0) {
            odd_ = b;
            continue;
        }
        std::uint32_t unit = big_endian_ ? (static_cast<std::uint32_t>(odd_) << 8) | b
                                         : (static_cast<std::uint32_t>(b) << 8) | static_cast<std::uint32_t>(odd_);
        odd_ = -1;
        put(unit, out);
    }
    return out;
}

std::string utf16_decoder::finish() {
    std::string out;
    // An unpaired byte and a dangling high surrogate each leave text incomplete, and one U+FFFD
    // stands for either; the state is reset so the decoder can start again.
    if (high_ != 0 || odd_ >= 0) append_utf8(0xFFFD, out);
    high_ = 0;
    odd_ = -1;
    return out;
}

}  // namespace thermtab
