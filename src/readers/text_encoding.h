// The encodings spreadsheets save text in besides UTF-8, turned into UTF-8
// for the readers: UTF-16 behind its byte order mark ("Unicode text"), and
// Windows-1252 (a CSV saved on Windows, where ° is the byte B0). Nothing is
// guessed: a byte Windows-1252 leaves undefined is no text in it either.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace thermtab {

// `text` read as Windows-1252, in UTF-8; no value where it holds a byte
// that encoding does not define (81, 8D, 8F, 90, 9D).
std::optional<std::string> windows_1252_to_utf8(std::string_view text);

// UTF-16 of one byte order, in pieces of any size: what each piece
// completes, in UTF-8. A lone surrogate becomes U+FFFD, as decoders do.
class utf16_decoder {
public:
    explicit utf16_decoder(bool big_endian) : big_endian_(big_endian) {}
    std::string decode(std::string_view bytes);
    // What is left at the end: an odd byte or a high surrogate with nothing after it.
    std::string finish();

private:
    void put(std::uint32_t code_point, std::string& out);
    bool big_endian_;
    int odd_ = -1;                 // a byte waiting for its pair
    std::uint32_t high_ = 0;       // a high surrogate waiting for its low one
};

}  // namespace thermtab
