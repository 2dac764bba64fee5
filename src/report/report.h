// The main sequence and all report text: header, confirmation block and the
// 256-row table in its three views (coolant file, air file, console).
#pragma once

#include <array>

#include "settings/settings.h"
#include "table/table_numbers.h"

namespace thermtab {

// Reads the command line into `s`, solves the coefficients when measured
// points were given, writes the report and completes the outputs. Returns the
// exit status: 0 success or help, 1 an output could not be written, 2 the
// command line was rejected, 3 --strict and the checks found something.
inline constexpr int exit_strict = 3;

int write_report(int argc, const char* const* argv, run_settings& s);

// Writes the header, the confirmation block (when `measured` is on) and the
// 256 rows through emit, from the settings as they stand and their curve.
void write_tables(run_settings& s, const table_curve& curve);
void write_tables(run_settings& s);

}  // namespace thermtab
