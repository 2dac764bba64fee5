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

// More rows are a log, not a table somebody typed: its rows disagree by noise
// and quantisation, and the search would cost seconds (--log groups them).
constexpr std::size_t most_typed_rows = 10000;

// The findings on the rows of the request's fitted table (none for other
// sensors), one sentence each; `all`, the fit of every row where the run has
// it already (else it is worked out here).
std::vector<std::string> suspect_rows(const request& r, const table_fit* all = nullptr);

}  // namespace thermtab
