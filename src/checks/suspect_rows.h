// Rows of a fitted table that the rest disagrees with: a typo, two
// neighbours wrong the same way, two rows swapped. Each is named as a
// warning; where the rows cannot tell which is wrong, every row that would
// explain it is named, never one alone.
#pragma once

#include <string>
#include <vector>

#include "request/request.h"
#include "sensor/fit.h"

namespace thermtab {

// More rows are a log, not a table somebody typed: searched by a robust fit
// on a sample and one pass over every row, in time that grows as the table.
constexpr std::size_t most_typed_rows = 10000;

// The most rows named at once: fewer than a third of the rows (two of 7 to 9,
// three of 10 to 12), and 8 at the most.
constexpr std::size_t most_suspect_rows(std::size_t rows) {
    std::size_t third = (rows - 1) / 3;
    return third < 1 ? 1 : third > 8 ? 8 : third;
}

// The findings on the rows of the request's fitted table (none for other
// sensors), one sentence each; `all`, the fit of every row where the run has
// it already (else it is worked out here).
std::vector<std::string> suspect_rows(const request& r, const table_fit* all = nullptr);

}  // namespace thermtab
