// Runs the command-line parser and the sensor step in-process on the
// arguments after the program name, as a run invoked as "thermtab" would, and
// works out what the steps after it would from the request.
#pragma once

#include <vector>

#include "request/command_line.h"
#include "sensor/sensor_step.h"
#include "sensor/thermistor.h"
#include "table/table_numbers.h"

namespace thermtab::testing {

inline int parse(std::vector<const char*> args, request& r, ending* said = nullptr, std::FILE* input = stdin) {
    args.insert(args.begin(), "thermtab");
    args.push_back(nullptr);
    ending ignored;
    ending& e = said ? *said : ignored;
    int status = parse_command_line(static_cast<int>(args.size()) - 1, args.data(), r, e);
    if (status == parse_accepted) status = read_sensor_files(r, e, input);
    if (status != parse_accepted) e.status = status;
    return status;
}

// The table of the sensor a request describes, through its wiring.
inline table_curve curve_of(const request& r) { return compute_curve(solve_coefficients(r), r.wired()); }

}  // namespace thermtab::testing
