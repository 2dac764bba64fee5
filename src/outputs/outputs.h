// The outputs, the last step of a run and the only one that knows streams,
// files being written and the exit state: the report's texts land here (the
// include files whole or not at all, the console), with every message on the
// error stream.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "outputs/include_file.h"
#include "report/report.h"
#include "request/request.h"

namespace thermtab {

// Where a run's text goes and what it reads as standard input; tests and the
// page point them elsewhere.
struct streams {
    std::FILE* console = stdout;
    std::FILE* errors = stderr;
    std::FILE* input = stdin;  // what --points - reads
};

// The outputs' state: the streams, the two include files and how the run
// stands.
struct outputs {
    explicit outputs(const streams& io) : console(io.console), errors(io.errors) {}
    std::FILE* console;
    std::FILE* errors;
    std::string program_name = "thermtab";
    include_file cts_file{"thermfactor.inc"};
    include_file iat_file{"airdenfactor.inc"};
    int console_error = 0;       // first errno of a failed console write
    bool output_failed = false;  // some output could not be written; the run exits 1
};

// Writes "<program>: <text>" on the error stream: every message that is not
// the usage screen has this form.
void report(outputs& o, std::string_view text);

// Writes "<program>: warning: <what>" on the error stream.
void report_warning(outputs& o, std::string_view what);

// Writes "<program>: <what> <name>: <reason>" on the error stream and marks
// the run as failed.
void report_failure(outputs& o, std::string_view what, std::string_view name, std::string_view reason);

// Shows what a run that ends with the command line shows. Returns its exit
// status: 1 instead when help or what standard output was to get could not
// be written.
int show_ending(outputs& o, const ending& e);

// Writes text that is the whole of what the console gets (help, the list of
// sensors, what --read says).
void write_console(outputs& o, std::string_view text);

// Creates the temporaries of the tables `t` holds, writes the console, then
// renames each table into place and makes the renames durable, one sync for
// each directory. Returns the exit status: 0, or 1 when any output could not
// be written.
int write_outputs(outputs& o, const report_texts& t);

// Flushes the console. Returns the exit status: 0, or 1 when any output
// could not be written.
int finish_outputs(outputs& o);

}  // namespace thermtab
