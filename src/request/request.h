// What was asked: the command line read into types (the sensor as described,
// the wiring, the action, the label, strict), then the sensor step's reading
// of the files the description names (the rows in kelvin and ohms). A value;
// making it creates nothing.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "circuit/circuit.h"
#include "number_words/number_words.h"
#include "readers/include_file_reader.h"
#include "readers/points_file.h"
#include "request/sensor_presets.h"

namespace thermtab {

// How the coefficients come about when `measured` is on.
enum class sensor_model {
    points,  // solved exactly through the three points (-r, -t, or --points with three rows)
    table,   // fitted to every row of a --points table
    beta,    // from --beta: `beta` and its one reference point in `table`
};

// --identify: a sensor the measured rows may come from, as the command line
// named it (a preset, a beta value, or coefficients).
struct sensor_candidate {
    enum class kind { preset, beta, coefficients } how = kind::preset;
    std::string name;      // as the report names it: "gm", "--beta 3950,10000", "-s A,B,C"
    std::string preset;    // kind::preset: its id
    double beta = 0.0, r0 = 0.0, t0 = 0.0;  // kind::beta (t0 in kelvin)
    double A = 0.0, B = 0.0, C = 0.0;       // kind::coefficients
};


// The sensor as the command line describes it, before any file is read: one
// of these, each with what it alone needs.
// -s, or the built-in sensor's: the coefficients themselves.
struct known_coefficients {
    double A = 0.0, B = 0.0, C = 0.0;
};

// The built-in sensor: its coefficients, and the three points (kelvin, ohms)
// that -t and -r leave in place when only one of them is given.
inline constexpr known_coefficients builtin_coefficients{0.00149031826, 0.00022745952, 1.1639e-07};
inline constexpr std::array<calibration_point, 3> builtin_points{{
    {253.14999999999998, 28681.0},
    {303.15000000000003, 2238.0},
    {372.03888888888895, 177.0},
}};
// -t and -r: three points to solve through, in kelvin.
struct three_points {
    std::array<calibration_point, 3> points{};
    bool temperatures_given = false;  // -t was given, not only -r
};
// --measured-on KEY=VALUE,...: the circuit a table of volts or counts was
// measured on, as given; the keys it names (a part named "none" was absent).
struct measured_on_given {
    divider_circuit circuit;
    std::optional<double> bias;
    int bits = 8;
    bool board = false;  // "board": the run's own circuit, whole
    std::string text;
    std::vector<std::string> keys;
};
// --points FILE and how to read it: "-" is standard input; --r25 scales a
// table of R/R25 ratios.
struct points_table {
    std::string source;
    std::optional<decimal> r25;
    std::optional<measured_on_given> measured_on;
};
// --beta B,R0[,T0] (T0 in kelvin; `text` as given, for messages).
struct beta_sensor {
    double beta = 0.0, r0 = 0.0, t0 = 0.0;
    std::string text;
};
// --sensor NAME: one of the sensors known by name.
struct preset_sensor {
    const sensor_preset* preset = nullptr;
};
using sensor_description = std::variant<known_coefficients, three_points, points_table, beta_sensor, preset_sensor>;

// The tables -c and -i name.
struct table_choice {
    bool coolant = false, air = false;
};

// What a run does: one of these, each with what it alone needs.
// The tables (and the console table, unless a table file takes its place).
struct write_action {
    table_choice tables;
    bool console = true;
};
// --check: compare the tables of -c and -i with their files; write nothing.
struct check_action {
    table_choice tables;
};
// --read: existing tables, by name, read back.
struct read_action {
    std::vector<std::string> files;
};
// --tolerance R25,B,BIAS as fractions: the band of every count in the
// console table's place; -c and -i still write the tables.
struct tolerance_action {
    std::array<double, 3> tolerances{};
    write_action tables;
};
// --suggest-bias LOW,HIGH in °F, in the unit they were given in; the
// sensor's dissipation constant (--dissipation, mW/K).
struct suggest_bias_action {
    double low = 0.0, high = 0.0;
    char unit = 'F';
    std::optional<double> dissipation;
};
// --identify: which sensor and which circuit explain the --points rows; the
// sensor named beside them, and whether the pull-up was given (-b, or bias=
// of --measured-on) or is to be found.
struct identify_action {
    std::optional<sensor_candidate> candidate;
    bool pull_up_given = false;
};
// --page and --open-page: where the page installed with the program is, or
// that page opened in the desktop's browser.
struct page_action {
    bool open = false;
};
using action = std::variant<write_action, check_action, read_action, tolerance_action, suggest_bias_action,
                            identify_action, page_action>;

// The tables a run writes or compares, and whether the console table is shown.
inline table_choice tables_of(const action& a) {
    if (const write_action* w = std::get_if<write_action>(&a)) return w->tables;
    if (const check_action* c = std::get_if<check_action>(&a)) return c->tables;
    if (const tolerance_action* t = std::get_if<tolerance_action>(&a)) return t->tables.tables;
    return {};
}
inline bool console_shown(const action& a) {
    if (const write_action* w = std::get_if<write_action>(&a)) return w->console;
    if (const tolerance_action* t = std::get_if<tolerance_action>(&a)) return t->tables.console;
    return false;
}

// The sensor as the sensor step reads it from its description and files:
// known coefficients, or, when `measured` is on, points (kelvin, ohms) to
// solve or fit, with where each came from and what they were read from.
struct sensor_rows {
    double A = builtin_coefficients.A;
    double B = builtin_coefficients.B;
    double C = builtin_coefficients.C;
    bool measured = false;
    sensor_model model = sensor_model::points;
    std::array<calibration_point, 3> points = builtin_points;
    std::vector<calibration_point> table;  // see sensor_model
    std::vector<int> table_lines;          // --points: the line of each row of `table`
    std::string table_source;              // --points: the file's name, or "standard input"
    row_quantity quantity = row_quantity::ohms;  // what the table gave: its rows' ohms came from volts or counts
    // A cell's range ("7.0 - 11.4"), row by row in the order of `table` or
    // `points`, in the rows' own ohms, volts or counts (empty: no ranges);
    // rows measured both ways: each row's volts or counts beside its ohms.
    std::vector<value_band> table_bands;
    row_quantity second_quantity = row_quantity::ohms;  // ohms: no second column
    std::vector<value_band> second_values;
    // Rows of volts or counts: the circuit and converter they were measured
    // on, and whether --measured-on named it (else the run's own).
    std::optional<wiring> measured_wiring;
    int measured_bits = 8;
    bool measured_on_given = false;
    std::vector<double> table_values;            // the rows' volts or counts, in the order of `table` or `points`
    // --log: the rows are groups, one a count (`table_lines` holds the count):
    // how many rows each holds and the spread of their temperatures (kelvin).
    std::vector<std::size_t> group_rows;
    std::vector<double> group_spread;
    row_quantity logged = row_quantity::ohms;  // what the log's own rows held, before the grouping
    // What reading the inputs gives cause to note (rows a log dropped), and
    // to warn about (a guess that changes the tables: counted for --strict).
    std::vector<std::string> notes;
    std::vector<std::string> warnings;
    double beta = 0.0;
    bool temperatures_given = false;  // -t was given
    // --points: no header unit and no -C or -F, so the rows were read as kelvin.
    bool kelvin_assumed = false;
};

struct request {
    // What the command line gave: the sensor as described; -C or -F.
    sensor_description described = builtin_coefficients;
    char unit_given = 0;  // 'C' or 'F' once -C or -F has been read

    // --log: the --points rows are a datalog, to be grouped by count;
    // --interpolate: the table follows the rows, no curve; --voltage-output:
    // the sensor drives its own voltage, the rows are its volts.
    bool log = false;
    bool interpolate = false;
    bool voltage_output = false;

    double bias = 2490.0;
    divider_circuit circuit;
    wiring wired() const { return {bias, circuit}; }

    // Empty text: user data without -l; no value: -l given last with nothing after it.
    std::optional<std::string> label = std::string("GM 121 463 12 sensor data.");
    bool label_given = false;
    bool strict = false;            // --strict: any finding of the checks ends the run
    action what;  // what the run does
    // What the command line itself gives cause to warn about; reported and
    // counted for --strict with the checks' findings.
    std::vector<std::string> command_line_findings;
    std::string program_name = "thermtab";

    // The sensor as the sensor step read it from `described` and its files.
    sensor_rows sensor;
};

// The points the confirmation block lists and the checks look at.
inline std::span<const calibration_point> confirmation_points(const request& r) {
    if (r.sensor.model == sensor_model::points) return r.sensor.points;
    return r.sensor.table;
}

// A run that ends with the command line (help, the version, the list of
// sensors, a refusal): its status and what it shows on each stream.
struct ending {
    int status = 0;
    std::string out;  // for standard output
    std::string err;  // for standard error
    // The usage screen asked for with -h or -?: on the error stream, and the
    // run fails when it cannot be written there.
    bool help_on_errors = false;
};

}  // namespace thermtab
