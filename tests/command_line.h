// Runs the command-line parser in-process on the arguments after the program
// name, as a run invoked as "thermtab" would.
#pragma once

#include <vector>

#include "cli/cli.h"

namespace thermtab::testing {

inline int parse(std::vector<const char*> args, run_settings& s) {
    args.insert(args.begin(), "thermtab");
    args.push_back(nullptr);
    return parse_command_line(static_cast<int>(args.size()) - 1, args.data(), s);
}

}  // namespace thermtab::testing
