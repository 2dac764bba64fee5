// The exit statuses, thermtab's contract with the scripts that run it, in
// one list; the manual's EXIT STATUS says the same. A new one is written in
// the manual before it is used.
#pragma once

namespace thermtab {

enum exit_status : int {
    exit_done = 0,      // done
    exit_failed = 1,    // a file or a write failed
    exit_rejected = 2,  // the command line or an input file was refused
    exit_strict = 3,    // --strict found something
    exit_differs = 4,   // --check or --read found a difference
};

// Not an exit status: the command line was read, and the run goes on.
inline constexpr int parse_accepted = -1;

}  // namespace thermtab
