// Sanity checks over a run's settings once its coefficients are known: what
// makes a table nonsense (non-finite or non-monotonic temperatures, bytes
// that are not bytes, impossible points). They only ever warn; the tables'
// bytes do not depend on them.
#pragma once

#include <string>
#include <vector>

#include "sensor/fit.h"
#include "table/table_numbers.h"

namespace thermtab {

// What is wrong with the tables these settings give (`curve` is theirs), one
// sentence a finding, in the order the checks run; empty when nothing is.
std::vector<std::string> check_settings(const request& r, const coefficients& c, const table_curve& curve);
// The same, saying whether any finding is about rows the rest of a table
// disagrees with.
// `fit`, the fit of every row of a fitted table where the run has it already.
std::vector<std::string> check_settings(const request& r, const coefficients& c, const table_curve& curve,
                                        bool& rows_suspect, const table_fit* fit = nullptr);

// Facts about the tables that are no fault (counts the circuit cannot
// produce, and where a coolant table is made, one that tops out while the
// sensor still reads): said as notes, never a reason for --strict.
std::vector<std::string> table_notes(const table_curve& curve, bool coolant_table);

// A fitted table that misses its rows by two bytes or more, where
// --interpolate would follow them: said as a note, unless rows are suspect
// (following them would follow the wrong ones).
std::vector<std::string> fit_notes(const request& r, bool rows_suspect, const table_fit* fit = nullptr);

}  // namespace thermtab
