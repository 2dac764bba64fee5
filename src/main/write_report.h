// One run of thermtab, the one way through: the request read whole, then the
// sensor, the table, the checks, the report and the outputs, each step taking
// the values the ones before it returned.
#pragma once

#include "outputs/outputs.h"

namespace thermtab {


// Runs thermtab with `argv` (argv[0] the program's name) on the streams of
// `io`. Returns the exit status: 0 success or help, 1 an output could not be
// written, 2 the command line was rejected, 3 --strict and the checks found
// something, 4 --check or --read found a difference.
int write_report(int argc, const char* const* argv, const streams& io = {});

}  // namespace thermtab
