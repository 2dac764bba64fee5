/*
 * Reads an assembler include file that holds one table and turns its text into 256 bytes.
 * read_table_file_text loads the whole file, refusing anything that is not a regular file or is
 * larger than largest_table_file, and reports errno-style codes. read_include_file then walks the
 * text line by line. Blank and comment-only lines are skipped, the first code line must be the
 * THERMFACTOR: or AIRDENFACTOR: label, and every later code line must be a DB holding one byte.
 * Each byte keeps its source line and any temperature its comment gives for that index; errors
 * carry the line number, or 0 when the whole file is at fault.
 */
#include "readers/include_file_reader.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "number_words/number_words.h"
#include "platform/platform.h"

namespace thermtab {

namespace {

// The carriage return counts as space, so a CR LF file loses its trailing CR when a line is
// trimmed.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

bool same_word(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

// A byte as assemblers spell it: 255, 255T (decimal), $FF, 0FFh. -1 when it
// is none of these or not 0..255.
int byte_value(std::string_view text) {
    int base = 10;
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '$') {
        base = 16;
        digits.remove_prefix(1);
    } else if (!digits.empty() && (digits.back() == 'h' || digits.back() == 'H')) {
        base = 16;
        digits.remove_suffix(1);
        // Example: "0FFh" leaves "0FF", which reads as 255 in base 16, while "FFh" is refused
        // here.
        if (digits.empty() || !is_digit(digits.front())) return -1;  // 0FFh, never FFh: that is a name
    } else if (!digits.empty() && (digits.back() == 'T' || digits.back() == 't')) {
        digits.remove_suffix(1);
    }
    // A bare "$", "h" or "T" leaves no digits and is refused.
    if (digits.empty()) return -1;
    for (char c : digits)
        if (base == 10 ? !is_digit(c) : !is_hex(c)) return -1;
    unsigned value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // Example: "$100" parses as 256 and is refused by the 255 limit.
    if (error != std::errc() || end != digits.data() + digits.size() || value > 255) return -1;
    return static_cast<int>(value);
}

// "; 128 -  69.5": the temperature after the count, when the comment has it.
std::optional<double> comment_temperature(std::string_view comment, int count) {
    comment = trimmed(comment);
    std::size_t dash = comment.find(" - ");
    if (dash == std::string_view::npos) return std::nullopt;
    std::string_view number = trimmed(comment.substr(0, dash));
    int n = -1;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), n);
    // Example: with count 128, "128 -  69.5" gives 69.5, but "127 - 69.5" gives no temperature.
    if (error != std::errc() || end != number.data() + number.size() || n != count) return std::nullopt;
    std::string value(trimmed(comment.substr(dash + 3)));
    if (!is_decimal_number(value.c_str())) return std::nullopt;
    return std::strtod(value.c_str(), nullptr);
}

}  // namespace

table_file read_table_file_text(const std::string& name) {
    table_file file{name, "", 0};
    std::FILE* in = platform::open_regular_for_reading(name, file.error);
    if (!in) {
        // A null stream with no error code still reports a failure, as EIO.
        if (file.error == 0) file.error = EIO;
        return file;
    }
    char buffer[65536];
    // Cleared so that a read error which leaves errno unset is reported as EIO rather than as a
    // stale code.
    errno = 0;
    // Reading stops once the text passes the limit, so an oversized file is read only a little
    // past it before EFBIG is reported.
    for (std::size_t n;
         file.text.size() <= largest_table_file && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        file.text.append(buffer, n);
    file.error = std::ferror(in) ? (errno != 0 ? errno : EIO) : file.text.size() > largest_table_file ? EFBIG : 0;
    std::fclose(in);
    return file;
}

const char* table_label(table_kind kind) { return kind == table_kind::coolant ? "THERMFACTOR" : "AIRDENFACTOR"; }

bool read_include_file(std::string_view text, table_bytes& table, include_error& error) {
    bool labelled = false;
    int count = 0, line_number = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        // On the last line this steps past the end, which ends the loop.
        at = end + 1;
        ++line_number;
        std::size_t semicolon = line.find(';');
        std::string_view code = trimmed(line.substr(0, semicolon));
        std::string_view comment = semicolon == std::string_view::npos ? std::string_view() : line.substr(semicolon + 1);
        if (code.empty()) continue;
        // The message quotes the offending line, trimmed, and records its line number.
        auto fail = [&](const std::string& what) {
            error = {line_number, what + ": \"" + quoted_text(trimmed(line)) + "\""};
            return false;
        };
        if (!labelled) {
            if (same_word(code, "THERMFACTOR:") || same_word(code, "AIRDENFACTOR:")) {
                // The two accepted labels differ in their first letter, so that letter alone picks
                // the kind.
                table.kind = upper(code[0]) == 'T' ? table_kind::coolant : table_kind::air;
                labelled = true;
                continue;
            }
            return fail("expected comments, then the THERMFACTOR: or AIRDENFACTOR: label");
        }
        std::size_t gap = 0;
        while (gap < code.size() && !is_space(code[gap])) ++gap;
        if (!same_word(code.substr(0, gap), "DB")) return fail("expected a DB line");
        // A 257th DB line is refused before anything is stored, so the index never passes 255.
        if (count == 256) return fail("more than 256 DB lines");
        int value = byte_value(trimmed(code.substr(gap)));
        if (value < 0) return fail("expected one byte, 0 to 255 (255, 255T, $FF or 0FFh)");
        table.bytes[count] = value;
        table.lines[count] = line_number;
        table.comment_fahrenheit[count] = comment_temperature(comment, count);
        ++count;
    }
    if (!labelled) {
        error = {0, "no THERMFACTOR: or AIRDENFACTOR: label"};
        return false;
    }
    if (count != 256) {
        error = {0, std::to_string(count) + " DB lines, but a table has 256"};
        return false;
    }
    return true;
}

}  // namespace thermtab
