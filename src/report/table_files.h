// Tables that already exist: read back with --read (what their bytes stand
// for, and coefficients that give them again) and compared with --check
// against what the settings give, the gate a firmware build runs.
#pragma once

#include "settings/settings.h"
#include "table/table_numbers.h"

namespace thermtab {

// --check found a byte that differs, or a table that is missing or is no table.
inline constexpr int exit_differs = 4;

// Reads the files of --read and writes what they say on the console.
// Returns the exit status: 0, 4 when no coefficients give every byte, 2 when
// a file is no include file, 1 when one cannot be read or the report not
// written.
int read_back_tables(run_settings& s);

// Compares the files of -c and -i with the tables `curve` gives; writes
// nothing. Returns 0 when every byte is the same, 4 when any differs or a
// file is missing or no table, 1 when a file cannot be read.
int check_tables(run_settings& s, const table_curve& curve);

}  // namespace thermtab
