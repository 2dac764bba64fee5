// An existing thermfactor.inc or airdenfactor.inc, of any origin, read back:
// comments anywhere, the THERMFACTOR: or AIRDENFACTOR: label, then 256 DB
// lines, one byte a count, in the spellings assemblers take (DB 255T, DB 255,
// db $FF, DB 0FFh), tabs or spaces, LF or CR LF. Anything else is refused
// with its line: a table is never guessed at.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace thermtab {

enum class table_kind { coolant, air };

struct table_bytes {
    table_kind kind = table_kind::coolant;
    std::array<int, 256> bytes{};
    // The temperature (°F) a row's comment gives, "; 128 -  69.5", when it does.
    std::array<std::optional<double>, 256> comment_fahrenheit{};
    std::array<int, 256> lines{};  // where each count's DB line is
};

struct include_error {
    int line = 0;  // 0 for the file as a whole
    std::string what;
};

// A table is about 7 kB; a file far larger is none, and only its first
// part is read.
inline constexpr std::size_t largest_table_file = std::size_t{1} << 20;

// A file that should hold a table, as read from disk: its text, or why it
// could not be read (errno-style: ENOENT when it is missing,
// platform::not_regular_file for a FIFO or a device, refused at once without
// waiting on it; EFBIG when it is far larger than a table, `text` then
// holding its first part).
struct table_file {
    std::string name;
    std::string text;
    int error = 0;
};

table_file read_table_file_text(const std::string& name);

// Reads the text of an include file. False, with `error`, when it is not one.
bool read_include_file(std::string_view text, table_bytes& table, include_error& error);

// The label the kind's table starts with: "THERMFACTOR" or "AIRDENFACTOR".
const char* table_label(table_kind kind);

}  // namespace thermtab
