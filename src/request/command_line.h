// The command line read into a request: options, value lists, units, the
// files they name, and the usage screen.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "request/exit_status.h"
#include "request/request.h"

namespace thermtab {

// parse_command_line's result when the run goes on; any other value is the
// exit status of a run that ends with the command line.


struct request_reader;

// Reads the arguments (argv[0] the program's name) into `r`: the sensor as
// described (the files it names are read by the sensor step), the action,
// the wiring. Reads and creates nothing. Returns parse_accepted, or the exit
// status of a run that ends here (a refusal, 2; help, the version or the
// list of sensors, 0; two tables that lead to one file, 1) with what it shows
// in `e`.
int parse_command_line(int argc, const char* const* argv, request& r, ending& e);

// "<program>: <text>" on the error stream of `e`, as every message but the
// usage screen reads.
void say(ending& e, std::string_view program, std::string_view text);

// A refusal in that form, then where to look, as GNU tools say it: the
// status of a refused run.
int refuse_long(ending& e, std::string_view program, std::string_view message);

// A long option as --help and the page show it.
struct option_info {
    std::string_view name;   // without "--"
    std::string_view value;  // what it takes ("FILE", "B,R0[,T0]"); empty: nothing
    std::string_view group;  // the heading it stands under in --help
    std::string_view help;   // what it does, one paragraph
    std::string_view needs;  // what a missing value is refused with: "--NAME needs ..."
    bool takes_value() const { return !value.empty(); }
};

// Every long option, in the order --help lists them.
std::vector<option_info> long_option_list();

// The long options as --help shows them after the usage screen: under
// headings, no line wider than 79 columns.
std::string long_options_help();

// Whether `word` is an option of thermtab as the command line reads it
// (-c, -b2490, --points, --check=...), for a label that may be one by a slip.
bool names_an_option(std::string_view word);

// Reads a comma-separated list of numbers. Stores at most three values in
// `buffer`; `count` is the number of values read, which may be more.
void parse_value_list(const char* text, double (&buffer)[3], int& count);

// The usage screen of the program `name`, headed by ERROR: message
// "argument" when the message is not empty.
std::string usage_text(const std::string& name, std::string_view message, std::string_view argument);

// Adds the usage screen to what the reading shows on the error stream,
// headed by ERROR: message "argument" when the message is not empty.
void show_usage(request_reader& s, std::string_view message, std::string_view argument);

}  // namespace thermtab
