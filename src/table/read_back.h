// What the bytes of an existing table say: the temperature interval each
// byte stands for, and Steinhart-Hart coefficients whose table gives every
// byte again. 1/T is linear in A, B and C, so each count's interval is a slab
// in coefficient space; the coefficients are those that sit deepest inside
// all of them (a linear Chebyshev problem), and they are confirmed by working
// the table out again, byte for byte.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "readers/include_file_reader.h"
#include "sensor/fit.h"

namespace thermtab {

// The temperatures (°F) a byte stands for at a count: from `low` (or from
// any temperature when it has none) to `high` (or on without end). A coolant
// byte holds low <= T < high; an air byte low < T <= high.
struct byte_interval {
    std::optional<double> low, high;
};

byte_interval interval_of(table_kind kind, int byte);

// The interval as text: "71.00 <= T < 72.00", "T >= 215.00", "T < -39.00".
std::string interval_text(table_kind kind, const byte_interval& interval);

struct read_back {
    coefficients c{0.0, 0.0, 0.0};
    bool found = false;       // c gives every byte of every table
    std::vector<int> missed;  // the counts whose byte c does not give
    // The counts each of which, left out alone, lets every other byte agree:
    // one is the byte the rest disagree with; several are alternatives the
    // bytes cannot tell apart. c then gives every byte but the first's.
    std::vector<int> alternatives;
};

// Coefficients for the bias and circuit of `s` that give every byte of the
// tables (one of each kind at most); else those of every byte but one count's
// (with that count and its alternatives); else the closest and what they miss.
read_back read_coefficients(const wiring& w, std::span<const table_bytes> tables);

// A coefficient as the command line reads it back to the same double: 17
// significant digits.
std::string exact_text(double value);

}  // namespace thermtab
