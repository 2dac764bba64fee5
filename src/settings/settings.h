// Run-wide state: the one settings record with the built-in sensor, and the
// output channels through which every line of the report is written.
#pragma once

#include <array>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "number_text/number_text.h"
#include "settings/include_file.h"

namespace thermtab {

struct calibration_point {
    double temperature;  // kelvin once the command line has been read
    double resistance;   // ohms
};

// Channel bits for emit.
enum : unsigned {
    OUT_CTS = 1,      // thermfactor.inc, the coolant table
    OUT_IAT = 2,      // airdenfactor.inc, the manifold-air table
    OUT_CONSOLE = 4,  // standard output, while console_enabled is on
    OUT_ALL = 7,
};

// How the coefficients come about when `measured` is on.
enum class sensor_model {
    points,  // solved exactly through the three points (-r, -t, or --points with three rows)
    table,   // fitted to every row of a --points table
    beta,    // from --beta: `beta` and its one reference point in `table`
};

// What is wired between the sensor and the ADC besides the bias resistor;
// nothing given is the stock divider, the bias tied to the ADC reference.
struct divider_circuit {
    std::optional<double> supply;   // volts the bias resistor is tied to; default: the ADC reference
    std::optional<double> adc_ref;  // the ADC's full-scale volts; default 5
    std::optional<double> divider_top, divider_bottom;  // sensor node to pin, pin to ground
    std::optional<double> parallel;  // across the sensor
    std::optional<double> series;    // in series with it
    bool given() const { return supply || adc_ref || divider_top || parallel || series; }
};

struct run_settings {
    double A = 0.00149031826;
    double B = 0.00022745952;
    double C = 1.1639e-07;
    // Empty text: user data without -l; no value: -l given last with nothing after it.
    std::optional<std::string> label = std::string("GM 121 463 12 sensor data.");
    bool console_enabled = true;
    double bias = 2490.0;
    divider_circuit circuit;
    std::array<calibration_point, 3> points{{
        {253.14999999999998, 28681.0},
        {303.15000000000003, 2238.0},
        {372.03888888888895, 177.0},
    }};
    bool measured = false;
    bool label_given = false;
    bool temperatures_given = false;  // -t was given
    char unit_given = 0;              // 'C' or 'F' once -C or -F has been read
    bool strict = false;              // --strict: any finding of the checks ends the run
    bool check = false;               // --check: compare the tables of -c and -i with their files, write nothing
    bool check_cts = false, check_iat = false;
    std::vector<std::string> read_files;  // --read: existing tables to read back
    sensor_model model = sensor_model::points;
    std::vector<calibration_point> table;  // see sensor_model
    std::vector<int> table_lines;          // --points: the line of each row of `table`
    std::string table_source;              // --points: the file's name, or "standard input"
    // What the command line itself gives cause to warn about; reported and
    // counted for --strict with the checks' findings.
    std::vector<std::string> command_line_findings;
    double beta = 0.0;
    include_file cts_file{"thermfactor.inc"};
    include_file iat_file{"airdenfactor.inc"};

    // Where the console and the error messages go; tests point them elsewhere.
    std::FILE* console = stdout;
    std::FILE* errors = stderr;
    std::FILE* input = stdin;  // what --points - reads
    text_buffer console_pending;  // text not yet handed to `console`
    int console_error = 0;  // first errno of a failed console write
    bool output_failed = false;  // some output could not be written; the run exits 1
    std::string program_name = "thermtab";
};

// The points the confirmation block lists and the checks look at.
inline std::span<const calibration_point> confirmation_points(const run_settings& s) {
    if (s.model == sensor_model::points) return s.points;
    return s.table;
}

// The channels a mask selects, in writing order: air file, coolant file,
// console, each only when open or enabled.
struct channel_selection {
    text_buffer* pending[3];
    int count = 0;
};

// The console writes out what it has collected once it holds this much; an
// include file keeps its whole table until it is committed.
inline constexpr std::size_t drain_size = 16384;

// Copies the text emitted into the first selected channel from `start` on to
// the others, and writes out the console once it has collected enough.
void complete_emit(run_settings& s, const channel_selection& channels, std::size_t start);

// Formats one piece of text (number text as in number_text.h) and writes it to
// the air file, the coolant file and the console, in that order, each only when
// selected by `mask` and open or enabled:
//     emit<"%3d - %10.2f\n">(s, OUT_CONSOLE, adc, r);
template <format_string Format, typename... Args>
void emit(run_settings& s, unsigned mask, const Args&... args) {
    channel_selection channels;
    if ((mask & OUT_IAT) && s.iat_file.collecting) channels.pending[channels.count++] = &s.iat_file.text;
    if ((mask & OUT_CTS) && s.cts_file.collecting) channels.pending[channels.count++] = &s.cts_file.text;
    if ((mask & OUT_CONSOLE) && s.console_enabled) channels.pending[channels.count++] = &s.console_pending;
    if (channels.count == 0) return;  // nobody would read it
    // Formatted once, into the first channel, and copied to the others.
    text_buffer& first = *channels.pending[0];
    std::size_t start = first.size();
    format_into<Format>(first, args...);
    if (channels.count > 1 || s.console_pending.size() >= drain_size) complete_emit(s, channels, start);
}

// Hands the console text emitted so far to its stream.
void flush_channels(run_settings& s);

// Starts collecting `file`'s table (include_file.h). Returns false, after
// saying why on the error stream, when it cannot be written.
bool open_include_file(run_settings& s, include_file& file);

// Drops `file` unwritten; an earlier table of that name stays as it was.
void drop_include_file(run_settings& s, include_file& file);

// Commits both include files and flushes the console. Returns the exit status:
// 0, or 1 when any output could not be written.
int finish_outputs(run_settings& s);

// Writes "<program>: <text>" on the error stream: every message that is not
// the usage screen has this form.
void report(run_settings& s, std::string_view text);

// Writes "<program>: warning: <what>" on the error stream.
void report_warning(run_settings& s, std::string_view what);

// Writes "<program>: <what> <name>: <reason>" on the error stream and marks
// the run as failed.
void report_failure(run_settings& s, std::string_view what, std::string_view name, std::string_view reason);

}  // namespace thermtab
