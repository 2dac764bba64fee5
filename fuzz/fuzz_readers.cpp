// The readers of users' files, fed as text arrives from a pipe: the first
// byte chooses the reader (bit 0: a --points table, else an include file)
// and the table's options (bit 1: rows to follow, two make a table; bit 2:
// ratios to an R25 of 10 kOhm); the second seeds the sizes of the pieces the
// rest arrives in. Whatever the pieces, the reading is the same as of the
// whole text; an accepted table holds what it promises (finite rows, positive
// ohms, volts and counts not negative; bytes 0..255), and a refused one says
// why and on which line.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "readers/include_file_reader.h"
#include "readers/points_file.h"

namespace {

using namespace thermtab;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_readers: %s\n", what);
    std::abort();
}

struct outcome {
    bool read = false;
    points_error error;
    std::vector<calibration_point> rows;
    std::vector<int> lines;
    row_quantity quantity = row_quantity::ohms;
    char unit = 0;
};

outcome read_table(std::string_view text, std::uint8_t flags, std::uint32_t seed) {
    points_reader reader;
    if (flags & 2) reader.follow_rows();
    if (flags & 4) {
        decimal r25;
        read_decimal("10000", r25);
        reader.set_r25(r25);
    }
    bool going = true;
    // Pieces of 1 to 64 bytes (the whole at once for seed 0).
    while (going && !text.empty()) {
        std::size_t size = text.size();
        if (seed != 0) {
            seed = seed * 1103515245u + 12345u;
            size = std::min<std::size_t>(text.size(), 1 + (seed >> 16) % 64);
        }
        going = reader.add(text.substr(0, size));
        text.remove_prefix(size);
    }
    outcome o;
    o.read = going && reader.finish();
    o.error = reader.error();
    o.quantity = reader.quantity();
    o.unit = reader.header_unit();
    if (o.read) {
        o.rows = reader.take_points();
        o.lines = reader.take_lines();
    }
    return o;
}

void check_table(std::string_view text, std::uint8_t flags, std::uint32_t seed) {
    outcome pieces = read_table(text, flags, seed | 1), whole = read_table(text, flags, 0);
    if (pieces.read != whole.read || pieces.error.line != whole.error.line || pieces.error.what != whole.error.what ||
        pieces.quantity != whole.quantity || pieces.unit != whole.unit || pieces.lines != whole.lines ||
        pieces.rows.size() != whole.rows.size())
        fail("the table reads otherwise in pieces");
    for (std::size_t i = 0; i < whole.rows.size(); ++i)
        if (pieces.rows[i].temperature != whole.rows[i].temperature || pieces.rows[i].resistance != whole.rows[i].resistance)
            fail("a row reads otherwise in pieces");
    if (!whole.read) {
        if (whole.error.what.empty()) fail("a refusal that says nothing");
        std::size_t lines = 1;
        for (char c : text) lines += c == '\n';
        if (whole.error.line < 0 || static_cast<std::size_t>(whole.error.line) > lines) fail("a refusal on no line");
        return;
    }
    if (whole.rows.size() < ((flags & 2) ? 2u : 3u)) fail("too few rows accepted");
    int previous = 0;
    for (std::size_t i = 0; i < whole.rows.size(); ++i) {
        const calibration_point& p = whole.rows[i];
        if (!std::isfinite(p.temperature) || !std::isfinite(p.resistance)) fail("a row that is not finite");
        if (whole.quantity == row_quantity::ohms ? !(p.resistance > 0.0) : !(p.resistance >= 0.0))
            fail("ohms not positive, or volts or counts negative");
        if (whole.lines[i] <= previous) fail("rows out of line order");
        previous = whole.lines[i];
    }
}

void check_include_file(std::string_view text) {
    table_bytes table;
    include_error error;
    if (!read_include_file(text, table, error)) {
        if (error.what.empty()) fail("an include file refused without a word");
        return;
    }
    int previous = 0;
    for (int count = 0; count < 256; ++count) {
        if (table.bytes[count] < 0 || table.bytes[count] > 255) fail("a byte outside 0..255");
        if (table.lines[count] <= previous) fail("DB lines out of order");
        previous = table.lines[count];
        if (table.comment_fahrenheit[count] && !std::isfinite(*table.comment_fahrenheit[count]))
            fail("a comment's temperature that is not finite");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
    if (data[0] & 1)
        check_table(text, data[0], data[1]);
    else
        check_include_file(text);
    return 0;
}
