#include "request/command_line.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "number_text/number_text.h"
#include "number_words/number_words.h"
#include "readers/points_file.h"
#include "platform/platform.h"
#include "request/completions.h"
#include "request/sensor_presets.h"
#include "request/version.h"
#include "circuit/circuit.h"
#include "number_words/temperature_units.h"

namespace thermtab {

namespace {

const char* const help_text =
    "\n"
    "   -i = Generate the manifold AIRDENFACTOR table in airdenfactor.inc.\n"
    "   -c = Generate the coolant THERMFACTOR table in thermfactor.inc.\n"
    "   -l = Supply an optional label, which is written to comments at the top\n"
    "        of the output files.\n"
    "   -b = Specifies the bias resistor value (R4 for MAT, R7 for CTS).\n"
    "\n"
    "   If you already have the three Steinhart-Hart coefficent values:\n"
    "   -s = Comma separated list of three coefficient values, A, B, C.\n"
    "\n"
    "   If you don't know them, then you must supply three measurements:\n"
    "   -r = Comma separated list of three resistance values.\n"
    "   -t = Comma separated list of three temperature values (default Kelvins).\n"
    "   -F = Above temperatures are in Fahrenheit.\n"
    "   -C = Above temperatures are in Celsius.\n";


}  // namespace

// The request as it is read, and what the reading has to say when the run
// ends with the command line.
struct request_reader : request {
    ending said;
    // -c and -i, outside --check: where each table would land, and whether a
    // table could be created there (judged without creating anything).
    std::string cts_target, iat_target;
    bool cts_creatable = false, iat_creatable = false;
    bool bias_given = false;  // -b
    // What to do, as the options arrive; one action once all are read.
    bool cts = false, iat = false;  // -c, -i: the tables to write, or with --check to compare
    bool console_enabled = true;    // the console gets the report
    bool check = false;             // --check
    std::vector<std::string> read_files;  // --read
    bool identify = false;          // --identify
    std::optional<page_action> page;  // --page, --open-page
    std::optional<sensor_candidate> candidate;
    bool pull_up_given = false;
    std::optional<std::array<double, 3>> tolerance;           // --tolerance, as fractions
    std::optional<std::string> suggest_text;                  // --suggest-bias as given
    std::optional<std::pair<double, double>> suggest_range;   // --suggest-bias, °F
    char suggest_unit = 'F';
    std::optional<double> dissipation;                        // --dissipation, mW/K
};

namespace {

// "<program>: <text>", as every message but the usage screen reads.
void report(request_reader& s, std::string_view text) { say(s.said, s.program_name, text); }

// A long option refused: its reason in the "thermtab: ..." form, then where
// to look, as GNU tools say it.
int reject_long(request_reader& s, const std::string& message) { return refuse_long(s.said, s.program_name, message); }

int reject(request_reader& s, std::string_view message, std::string_view argument) {
    show_usage(s, message, argument);
    return exit_rejected;
}

// A short option refused: the design's usage screen as it was, then one line
// saying what was wrong and where the rest is, as -h ends with one.
int reject_short(request_reader& s, std::string_view message, std::string_view argument, std::string_view what) {
    show_usage(s, message, argument);
    report(s, std::string(what) + "; " + s.program_name + " --help lists every option");
    return exit_rejected;
}

// What the value of -r, -t, -s or -b must be, as its closing line says it.
std::string short_value_wanted(char option) {
    switch (option) {
    case 'r': return "-r takes three resistances in ohms, as -r6000,450,190";
    case 't': return "-t takes three temperatures, as -t0,70,100 (kelvin, or the unit of -C or -F)";
    case 's': return "-s takes the three Steinhart-Hart coefficients A, B and C, as -s0.00149,0.000227,1.16e-7";
    default: return "-b takes the bias resistor in plain ohms, as -b2490";
    }
}

// The long option nearest a mistyped one: the fewest letters changed (two
// at most), or the short option a long name means.
std::string nearest_option(std::string_view typed) {
    static const std::pair<std::string_view, std::string_view> meant[] = {
        {"bias", "-b"}, {"label", "-l"}, {"coolant", "-c"}, {"air", "-i"}, {"celsius", "-C"}, {"fahrenheit", "-F"},
        {"resistances", "-r"}, {"temperatures", "-t"}, {"coefficients", "-s"}, {"dry-run", "--check"},
    };
    for (const auto& [name, option] : meant)
        if (typed == name) return std::string(option);
    std::string best;
    std::size_t least = 3;
    for (const option_info& o : long_option_list()) {
        std::size_t d = edit_distance(typed, o.name);
        if (d < least) {
            least = d;
            best = "--" + std::string(o.name);
        }
    }
    return best;
}

// Help that was asked for but could not be written fails the run; there is
// no channel left to say why.
int help(request_reader& s) {
    show_usage(s, "", "");
    // The design's screen names only the short options: one line to the rest.
    s.said.err.append("For the long options (--points, --sensor, --beta, --check, --identify and more): ")
        .append(s.program_name)
        .append(" --help\n");
    s.said.help_on_errors = true;
    return 0;
}

// -c and -i: whether a table could be created where `name` lands, judged as
// creating its temporary would judge it but without creating anything. The
// table itself is created only when it is about to be written; a second -c
// or -i after one that could be is refused, and the last decides whether the
// console still gets the report.
bool judge_table(request_reader& s, const char* name, std::string& target) {
    platform::target_info info;
    bool creatable = platform::find_target(name, target, info) == 0 && platform::check_creatable(target) == 0;
    s.console_enabled = !creatable;
    return creatable;
}

// Two names that lead to one file (links to the same table) would leave
// only the second table there, under both names: nothing is written.
int one_table_a_file(request_reader& s) {
    if (!s.cts_creatable || !s.iat_creatable) return parse_accepted;
    if (!platform::same_entry(s.cts_target, s.iat_target)) return parse_accepted;
    report(s, "cannot write thermfactor.inc and airdenfactor.inc: both lead to " + s.cts_target +
                  ", which can hold only one table");
    return exit_failed;
}

// -c or -i: the table `name` asked for (with --check, to compare).
int ask_table(request_reader& s, bool& asked, bool& creatable, std::string& target, const char* name,
              const char* which, const char* arg) {
    if (s.check) {
        asked = true;
        return parse_accepted;
    }
    if (asked && creatable) return reject(s, std::string(which) + " file already opened.", arg);
    asked = true;
    creatable = judge_table(s, name, target);
    return one_table_a_file(s);
}

}  // namespace

void say(ending& e, std::string_view program, std::string_view text) {
    e.err.append(program).append(": ").append(text).append("\n");
}

int refuse_long(ending& e, std::string_view program, std::string_view message) {
    say(e, program, message);
    e.err.append("Try '").append(program).append(" --help' for more.\n");
    return exit_rejected;
}

void parse_value_list(const char* text, double (&buffer)[3], int& count) {
    count = 0;
    const char* p = text;
    while (is_digit(*p) || *p == '-') {
        char* end = nullptr;
        double value = std::strtod(p, &end);
        if (end == p) break;  // "-" alone or "-x": nothing converts, so the list ends here
        if (count < 3) buffer[count] = value;
        p = end;
        if (*p == ',') ++p;
        ++count;
    }
}

void show_usage(request_reader& s, std::string_view message, std::string_view argument) {
    s.said.err += usage_text(s.program_name, message, argument);
}

std::string usage_text(const std::string& name, std::string_view message, std::string_view argument) {
    std::string text;
    if (!message.empty()) text.append("ERROR: ").append(message).append(" \"").append(argument).append("\"\n\n");
    text.append("usage: ").append(name).append(" -l<label> -i -c -b<biasValue>\n");
    text += "          -r<resistances> -t<temperatures> [-F|-C]\n"
            "          -s<coefficents>\n"
            "   as in\n";
    text.append("      ").append(name).append(" -t0,70,100 -r6000,450,190 -C -i -c\n");
    text += help_text;
    return text;
}

namespace {

// What one parse has read besides the settings themselves.
struct parse_state {
    // The way the sensor is described: "-r", "-t" and "-s" go together as
    // they always have; --points and --beta each stand alone.
    std::string description;
    // -t, -r and -s as given (the temperatures in the unit of -C or -F, which
    // applies to all three, wherever they came from).
    std::array<calibration_point, 3> points = builtin_points;
    bool measured = false;  // -r or -t
    bool temperatures_given = false;  // -t
    known_coefficients coefficients = builtin_coefficients;
    std::string points_source;  // --points: the file's name as given
    std::optional<decimal> r25;  // --r25
    const sensor_preset* preset = nullptr;  // --sensor
    bool identify = false;      // --identify, found before the sensor options are read
    std::string candidate;      // with --identify: the option naming a sensor beside --points
    bool beta_given = false;
    double beta_values[3] = {};
    int beta_count = 0;
    std::string beta_text;
    std::optional<measured_on_given> measured_on;
};

// Long options: a namespace of their own, "--name", "--name=value" or
// "--name value"; the single letters stay exactly as they were. One table,
// below the readers it names, serves the reader, --help and the page.
struct long_option;
const long_option* find_long_option(std::string_view name);
bool takes_value(const long_option& o);

// The single letters that take a value, attached or in the next argument.
bool takes_value(char letter) { return letter != '\0' && std::strchr("blrst", letter) != nullptr; }

// What must be known before the arguments are read in order, as it changes
// what earlier ones mean: whether --check is among them (-c and -i then name
// the tables to compare, and nothing is judged), and --identify (a sensor
// beside --points is then a candidate, not the sensor). An option's value is
// never taken for an option.
struct looked_ahead {
    bool check = false;
    bool identify = false;
};

looked_ahead look_ahead(int argc, const char* const* argv) {
    looked_ahead found;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--check") found.check = true;
        if (arg == "--identify") found.identify = true;
        if (arg.size() == 2 && arg[0] == '-' && takes_value(arg[1])) ++i;
        const long_option* o = arg.substr(0, 2) == "--" ? find_long_option(arg.substr(2)) : nullptr;
        if (o && takes_value(*o)) ++i;  // "--name value"; "--name=value" is not found by its whole text
    }
    return found;
}

// What goes to standard output and ends the run: its failure is said on the
// error stream like any other.
int print_and_end(request_reader& s, std::string_view text) {
    s.said.out = text;
    return 0;
}

// Help asked for with --help goes to standard output, so it can be paged.
int long_help(request_reader& s) {
    return print_and_end(s, usage_text(s.program_name, "", "") + long_options_help());
}

int print_version(request_reader& s) { return print_and_end(s, std::string("thermtab ").append(version).append("\n")); }

// Records that `option` describes the sensor; refuses a second way of doing it.
int describe_sensor(request_reader& s, parse_state& state, std::string_view option, const char* arg) {
    if (state.identify && option != "--points") {
        // Beside what was measured, the sensor it may be: one at most.
        if (option == "-r" || option == "-t")
            return reject_long(s, "--identify takes the sensor by --sensor, --beta or -s, not " + std::string(option));
        if (!state.candidate.empty() && state.candidate != option)
            return reject(s, "Options " + state.candidate + " and " + std::string(option) + " both describe the sensor.",
                          arg);
        state.candidate = option;
        return parse_accepted;
    }
    auto stands_alone = [](std::string_view o) { return o == "--points" || o == "--beta" || o == "--sensor"; };
    bool alone = stands_alone(option);
    if (!state.description.empty() && state.description != option && (alone || stands_alone(state.description)))
        return reject(s, "Options " + state.description + " and " + std::string(option) + " both describe the sensor.",
                      arg);
    if (state.description.empty() || alone) state.description = option;
    // Sensor data without a label of its own must not carry the built-in one.
    if (!s.label_given) s.label = std::string();
    return parse_accepted;
}

// Ohms as a long option takes them: plain, or as a schematic writes them.
// False when the text is none of those; a prefix ohms are not written with
// (4.7m) is named in `message`, which otherwise stays the option's own.
bool read_ohms_option(std::string_view option, const char* text, double& value, std::string& message) {
    std::string why;
    if (ohms_value(text, value, why) == number_status::ok) return true;
    if (read_ohms(text).status == ohms_word::unknown_prefix) message = "--" + std::string(option) + ": " + why;
    return false;
}

int read_r25(request_reader& s, const char* value, decimal& r25) {
    ohms_word w = read_ohms(value);
    double ohms = 0.0;
    if (w.status == ohms_word::ok && nearest_double(w.ohms, ohms) == number_status::ok && ohms > 0.0) {
        r25 = w.ohms;
        return parse_accepted;
    }
    std::string message = "--r25 needs the resistance at 25 °C, a positive number of ohms, not \"" + std::string(value) + "\"";
    if (w.status == ohms_word::unknown_prefix) read_ohms_option("r25", value, ohms, message);
    return reject_long(s, message);
}

// --points FILE: read with the other files once the arguments are all read.
int read_points_option(request_reader& s, parse_state& state, const char* arg, const char* value) {
    if (int status = describe_sensor(s, state, "--points", arg); status != parse_accepted) return status;
    if (*value == '\0') return reject_long(s, "--points needs a file name (- for standard input)");
    state.points_source = value;
    return parse_accepted;
}

// A number in full decimal syntax that fits a double.
bool read_finite(const std::string& text, double& value) {
    if (!is_decimal_number(text.c_str())) return false;
    value = std::strtod(text.c_str(), nullptr);
    return std::isfinite(value);
}

int read_beta_option(request_reader& s, parse_state& state, const char* arg, const char* value) {
    if (int status = describe_sensor(s, state, "--beta", arg); status != parse_accepted) return status;
    // BETA,R0[,T0]: plain positive numbers; R0 in ohms may be written as on a schematic.
    std::vector<std::string_view> parts = list_parts(value);
    int count = 0;
    bool sound = *value != '\0' && parts.size() <= 3;
    for (std::size_t k = 0; sound && k < parts.size(); ++k) {
        std::string part(parts[k]), ignored;
        sound = k == 1 ? ohms_value(part, state.beta_values[k], ignored) == number_status::ok
                       : read_finite(part, state.beta_values[k]);
        if (sound) ++count;
    }
    sound = sound && count >= 2 && state.beta_values[0] > 0.0 && state.beta_values[1] > 0.0;
    if (!sound)
        return reject_long(s, "--beta " + std::string(value) + ": a beta sensor is BETA,R0[,T0], all positive; write "
                              "it as --beta 3950,10000 (B 3950 K, 10 kOhm at 25 °C)");
    state.beta_given = true;
    state.beta_count = count;
    state.beta_text = value;
    return parse_accepted;
}

// A name --sensor does not know, refused with the nearest it does.
int unknown_sensor(request_reader& s, std::string_view value) {
    std::string message = "unknown sensor \"" + std::string(value) + "\"";
    std::vector<std::string_view> nearest = nearest_presets(value);
    for (std::size_t i = 0; i < nearest.size(); ++i) message.append(i == 0 ? "; the nearest: " : ", ").append(nearest[i]);
    return reject_long(s, message + " ('thermtab --sensor list' shows them all)");
}

// --sensor NAME; --sensor list shows them all, --sensor list=NAME one whole.
int read_sensor_option(request_reader& s, parse_state& state, const char* arg, const char* value) {
    std::string_view text(value);
    if (text == "list") return print_and_end(s, preset_list());
    if (text.substr(0, 5) == "list=") {
        const sensor_preset* shown = find_preset(text.substr(5));
        return shown ? print_and_end(s, preset_text(*shown)) : unknown_sensor(s, text.substr(5));
    }
    if (int status = describe_sensor(s, state, "--sensor", arg); status != parse_accepted) return status;
    state.preset = find_preset(value);
    return state.preset ? parse_accepted : unknown_sensor(s, text);
}

// --supply, --adc-ref, --divider, --parallel, --series: what is wired.
int read_circuit_option(request_reader& s, std::string_view name, const char* value) {
    divider_circuit& c = s.circuit;
    double number = 0.0;
    std::string message;
    if (name == "divider") {
        std::vector<std::string_view> parts = list_parts(value);
        double top = 0.0, bottom = 0.0;
        message = "--divider needs RTOP,RBOTTOM in ohms, both positive, not \"" + std::string(value) + "\"";
        if (parts.size() == 2 && read_ohms_option(name, std::string(parts[0]).c_str(), top, message) &&
            read_ohms_option(name, std::string(parts[1]).c_str(), bottom, message) && top > 0.0 && bottom > 0.0) {
            c.divider_top = top;
            c.divider_bottom = bottom;
            return parse_accepted;
        }
        return reject_long(s, message);
    }
    bool volts = name == "supply" || name == "adc-ref";
    const char* what = name == "series" ? "number of ohms, 0 or more" : volts ? "positive number of volts"
                                                                             : "positive number of ohms";
    message = "--" + std::string(name) + " needs a " + what + ", not \"" + std::string(value) + "\"";
    bool read = volts ? read_finite(value, number) : read_ohms_option(name, value, number, message);
    // A series resistor may be 0 ohm; nothing else may.
    if (!read || !(number > 0.0 || (name == "series" && number == 0.0))) return reject_long(s, message);
    std::optional<double>& field = name == "supply"    ? c.supply
                                   : name == "adc-ref" ? c.adc_ref
                                   : name == "parallel" ? c.parallel
                                                        : c.series;
    field = number;
    return parse_accepted;
}

// --measured-on KEY=VALUE,...: the circuit a table of volts or counts was
// measured on, in the run's options' own words and forms; "none" for a part
// that was absent. Each key once.
int read_measured_on_option(request_reader& s, parse_state& state, const char* value) {
    measured_on_given& given = state.measured_on.emplace();
    given.text = value;
    std::string_view text(value);
    auto refuse = [&](const std::string& why) {
        return reject_long(s, "--measured-on " + why + ", not \"" + std::string(value) + "\"");
    };
    if (text.empty()) return refuse("needs KEY=VALUE,... (bias, supply, adc-ref, divider-top, divider-bottom, "
                                    "parallel, series, bits)");
    for (std::string_view part : list_parts(text)) {
        if (part.empty()) return refuse("has an empty KEY=VALUE pair (a comma too many)");
        if (part == "board") {
            // The rows came from this very board: its own circuit, whole.
            if (given.board) return refuse("names board twice");
            given.board = true;
            continue;
        }
        std::size_t equals = part.find('=');
        if (equals == std::string_view::npos) return refuse("needs KEY=VALUE pairs");
        std::string key(part.substr(0, equals)), number(part.substr(equals + 1));
        if (std::find(given.keys.begin(), given.keys.end(), key) != given.keys.end())
            return refuse("names " + key + " twice");
        given.keys.push_back(key);
        double v = 0.0;
        std::string why;
        if (key == "bits") {
            if (!read_finite(number, v) || v != std::floor(v) || v < 1.0 || v > 32.0)
                return refuse("bits needs a whole number of bits from 1 to 32");
            given.bits = static_cast<int>(v);
            continue;
        }
        bool volts = key == "supply" || key == "adc-ref";
        bool absent = key == "divider-top" || key == "divider-bottom" || key == "parallel" || key == "series";
        bool known = volts || absent || key == "bias";
        if (!known)
            return reject_long(s, "--measured-on: unknown key \"" + key + "\" (it knows bias, supply, adc-ref, "
                                  "divider-top, divider-bottom, parallel, series and bits)");
        if (absent && number == "none") continue;  // the stock board has none of these
        bool read = volts ? read_finite(number, v) : ohms_value(number, v, why) == number_status::ok;
        if (!read || !(v > 0.0 || (key == "series" && v == 0.0)))
            return refuse(key + " needs a positive number of " + (volts ? "volts" : "ohms") +
                          (absent ? ", or none" : ""));
        divider_circuit& m = given.circuit;
        if (key == "bias") given.bias = v;
        if (key == "supply") m.supply = v;
        if (key == "adc-ref") m.adc_ref = v;
        if (key == "divider-top") m.divider_top = v;
        if (key == "divider-bottom") m.divider_bottom = v;
        if (key == "parallel") m.parallel = v;
        if (key == "series") m.series = v;
    }
    if (given.board && given.keys.size() > (std::find(given.keys.begin(), given.keys.end(), "bits") != given.keys.end()))
        return refuse("board takes this board's own circuit whole: it goes with bits= alone");
    return parse_accepted;
}

// --tolerance R25,B[,BIAS]: percentages (a '%' after each allowed), each 0
// or more and below 100: at 100 % a sensor could read anything at all.
int read_tolerance_option(request_reader& s, const char* value) {
    std::vector<std::string_view> parts = list_parts(value);
    double figures[3] = {0.0, 0.0, 0.0};
    const char* names[3] = {"R25", "B", "the bias"};
    bool sound = parts.size() >= 2 && parts.size() <= 3;
    for (std::size_t k = 0; sound && k < parts.size(); ++k) {
        std::string part(parts[k]);
        if (!part.empty() && part.back() == '%') part.pop_back();
        sound = read_finite(part, figures[k]);
        if (sound && !(figures[k] >= 0.0 && figures[k] < 100.0))
            return reject_long(s, "--tolerance: " + general_text(figures[k]) + " % for " + names[k] +
                                      (figures[k] < 0.0 ? " is negative" : " is 100 % or more, so a sensor could read anything") +
                                      ": each figure is 0 or more and below 100, in \"" + std::string(value) + "\"");
    }
    if (!sound)
        return reject_long(s, "--tolerance needs R25,B[,BIAS]: percentages, each 0 or more, not \"" +
                                  std::string(value) + "\"");
    s.tolerance = {figures[0] / 100.0, figures[1] / 100.0, figures[2] / 100.0};
    return parse_accepted;
}

// A temperature with its unit, "-40C", "250F", "300K" (or °C, °F), in °F;
// `unit` says which it was ('C', 'F' or 'K'). A plain number takes the unit
// of -C or -F (`given`), when there is one.
bool read_temperature_with_unit(std::string_view text, char given, double& fahrenheit, char& unit) {
    std::string number(text);
    unit = 0;
    if (!number.empty() && (is_digit(number.back()) || number.back() == '.')) {
        unit = given;
    } else if (!number.empty()) {
        unit = static_cast<char>(number.back());
        number.pop_back();
        if (number.size() >= 2 && number.compare(number.size() - 2, 2, "\xC2\xB0") == 0) number.resize(number.size() - 2);
    }
    double t = 0.0;
    if ((unit != 'C' && unit != 'F' && unit != 'K' && unit != 'c' && unit != 'f' && unit != 'k') ||
        !read_finite(number, t))
        return false;
    unit = static_cast<char>(unit & ~0x20);
    fahrenheit = unit == 'F' ? t : unit == 'C' ? kelvin_to_fahrenheit(celsius_to_kelvin(t)) : kelvin_to_fahrenheit(t);
    return std::isfinite(fahrenheit) && (unit != 'K' || t > 0.0);
}

// --suggest-bias LOW,HIGH: read once the arguments are all read, as -C or -F
// may follow it and give plain numbers their unit.
int read_suggest_bias_option(request_reader& s, const char* value) {
    s.suggest_text = value;
    return parse_accepted;
}

// LOW,HIGH each with its unit, or plain in the unit of -C or -F; the report
// speaks LOW's.
int read_suggest_range(request_reader& s) {
    if (!s.suggest_text) return parse_accepted;
    const std::string& value = *s.suggest_text;
    std::vector<std::string_view> parts = list_parts(value);
    double low = 0.0, high = 0.0;
    char low_unit = 0, high_unit = 0;
    if (parts.size() != 2 || !read_temperature_with_unit(parts[0], s.unit_given, low, low_unit) ||
        !read_temperature_with_unit(parts[1], s.unit_given, high, high_unit))
        return reject_long(s, "--suggest-bias needs LOW,HIGH, each with its unit (C, F or K) as in -40C,120C, or "
                              "plain with -C or -F, not \"" + value + "\"");
    for (std::size_t k = 0; k < 2; ++k)
        if (!((k == 0 ? low : high) > -459.67))  // °F of 0 K
            return reject_long(s, "--suggest-bias: temperature " + std::string(parts[k]) +
                                      " is at or below absolute zero, not \"" + value + "\"");
    if (!(low < high)) return reject_long(s, "--suggest-bias needs LOW below HIGH, not \"" + value + "\"");
    s.suggest_range = {low, high};
    s.suggest_unit = low_unit;
    return parse_accepted;
}

// --dissipation MW_PER_K: the power that warms the sensor by a kelvin.
int read_dissipation_option(request_reader& s, const char* value) {
    double number = 0.0;
    if (!read_finite(value, number) || !(number > 0.0))
        return reject_long(s, "--dissipation needs the sensor's dissipation constant, a positive number of mW/K, "
                              "not \"" + std::string(value) + "\"");
    s.dissipation = number;
    return parse_accepted;
}

// Reads the long option at argv[i] (moving i past a separate value). Returns
// parse_accepted to go on, or the exit status.
// A flag: what it sets.
template <bool request::*flag>
int set_flag(request_reader& s, parse_state&, const char*, const char*) {
    s.*flag = true;
    return parse_accepted;
}

// Found before the others (look_ahead): nothing more to read.
int looked_at(request_reader&, parse_state&, const char*, const char*) { return parse_accepted; }

int read_read_option(request_reader& s, parse_state&, const char*, const char* value) {
    if (*value == '\0' || s.read_files.size() == 2)
        return reject_long(s, *value == '\0' ? "--read needs a file name" : "--read takes two tables at most, one of each kind");
    s.read_files.push_back(value);
    return parse_accepted;
}

int read_circuit(request_reader& s, parse_state&, const char* arg, const char* value) {
    std::string_view name(arg + 2);
    return read_circuit_option(s, name.substr(0, name.find('=')), value);
}

using option_reader = int (*)(request_reader& s, parse_state& state, const char* arg, const char* value);

struct long_option {
    option_info info;
    option_reader read;
};

constexpr std::string_view sensor_group = "Describing the sensor";
constexpr std::string_view circuit_group = "The circuit";
constexpr std::string_view instead_group = "Instead of the tables";
constexpr std::string_view run_group = "The run";

// Every long option: its name, the value it takes as --help shows it, its
// heading, what it does, what a missing value is refused with, its reader.
constexpr long_option long_options[] = {
    {{"points", "FILE", sensor_group,
      "Measured points, one per line: a temperature and a resistance separated by spaces or a comma ('#' "
      "starts a comment; a first line with no field that begins like a number is a header, which names the "
      "columns and their units: T(°C), R (kΩ), U[V], counts). FILE - is standard input. Three points are "
      "solved exactly; more are fitted for the smallest largest difference. Temperatures are in the header's "
      "unit, or that of -C or -F, else kelvin; resistances may be written 10k, 4k7, 4R7 or 1.2 kΩ, and a cell "
      "may hold a maker's range (7.0 - 11.4). A header may give volts or ADC counts instead, or beside the "
      "resistance.",
      "a file name (- for standard input)"},
     [](request_reader& s, parse_state& state, const char* arg, const char* value) {
         return read_points_option(s, state, arg, value);
     }},
    {{"r25", "OHMS", sensor_group, "The resistance at 25 C of a --points table of R/R25 ratios.",
      "the resistance at 25 °C, a positive number of ohms"},
     [](request_reader& s, parse_state& state, const char*, const char* value) {
         decimal r25;
         int status = read_r25(s, value, r25);
         if (status == parse_accepted) state.r25 = r25;
         return status;
     }},
    {{"measured-on", "KEY=VALUE,...", sensor_group,
      "The whole circuit a table of volts or counts was measured on (bias, supply, adc-ref, divider-top, "
      "divider-bottom, parallel, series, none for an absent part, bits); what it does not name is the stock "
      "board's. board: this board's own circuit (-b and the circuit options). Without it, the run's own with an "
      "8-bit converter, and a warning.",
      "KEY=VALUE,...: the circuit the rows were measured on"},
     [](request_reader& s, parse_state& state, const char*, const char* value) {
         return read_measured_on_option(s, state, value);
     }},
    {{"log", "", sensor_group,
      "The --points rows are a datalog: grouped by count, each group at its median temperature; the groups the "
      "log's ends cut short, and rows no sensor can give, are left out.",
      ""},
     set_flag<&request::log>},
    {{"interpolate", "", sensor_group,
      "The table follows the rows themselves (monotone cubic in ln R) instead of a fitted curve: for PTC sensors "
      "and tables the fit describes badly; beyond the rows the end row is held.",
      ""},
     set_flag<&request::interpolate>},
    {{"voltage-output", "", sensor_group,
      "The sensor drives its own voltage (a sender, no bias resistor): --points rows are its volts, read through "
      "--adc-ref and --divider; implies --interpolate.",
      ""},
     set_flag<&request::voltage_output>},
    {{"beta", "B,R0[,T0]", sensor_group,
      "A sensor given by its beta value B and its resistance R0 at T0 (default 25 C; in the unit of -C or -F, "
      "else kelvin).",
      "B,R0[,T0]: the beta value, the resistance at T0, and T0 (default 25 C)"},
     [](request_reader& s, parse_state& state, const char* arg, const char* value) {
         return read_beta_option(s, state, arg, value);
     }},
    {{"sensor", "NAME", sensor_group,
      "A common engine sensor by name: --sensor list shows them all, one line each; --sensor list=NAME shows "
      "one sensor's points and where they were published. Without a sensor option the built-in sensor is used "
      "(see below).",
      "a sensor's name ('thermtab --sensor list' shows them all)"},
     [](request_reader& s, parse_state& state, const char* arg, const char* value) {
         return read_sensor_option(s, state, arg, value);
     }},
    {{"supply", "VOLTS", circuit_group, "The voltage the bias resistor is tied to (default: --adc-ref).",
      "a positive number of volts"},
     read_circuit},
    {{"adc-ref", "VOLTS", circuit_group, "The ADC's full-scale voltage (default 5).", "a positive number of volts"},
     read_circuit},
    {{"divider", "RTOP,RBOTTOM", circuit_group, "A divider between the sensor node and the ADC pin.",
      "RTOP,RBOTTOM in ohms"},
     read_circuit},
    {{"parallel", "OHMS", circuit_group, "A resistor across the sensor.", "a positive number of ohms"}, read_circuit},
    {{"series", "OHMS", circuit_group, "A resistor in series with the sensor.", "a number of ohms, 0 or more"},
     read_circuit},
    {{"check", "", instead_group,
      "With -c and/or -i: compare those files with the tables these settings give and write nothing; status 4 "
      "when a byte differs or a file is missing.",
      ""},
     looked_at},
    {{"read", "FILE", instead_group,
      "Read an existing thermfactor.inc or airdenfactor.inc (twice for both): what each byte stands for, and "
      "coefficients that give every byte again for the bias of -b.",
      "a file name"},
     read_read_option},
    {{"tolerance", "R25,B[,BIAS]", instead_group,
      "Instead of the console table: for every count, the true temperatures that can produce it when the "
      "sensor's R25 and B and the bias resistor are off by these percentages (each below 100), with half a "
      "count either side (-c and -i still write the tables).",
      "R25,B[,BIAS]: the tolerances in percent"},
     [](request_reader& s, parse_state&, const char*, const char* value) { return read_tolerance_option(s, value); }},
    {{"suggest-bias", "LOW,HIGH", instead_group,
      "The five standard (E96) bias resistors that read LOW..HIGH (with units, -40C,120C, or plain with -C or -F) "
      "with the smallest "
      "error (half a count's step plus the sensor's self-heating), a cold start at -40 F kept off the failure "
      "counts, and the current one. Writes no table.",
      "LOW,HIGH: the range to read, each with its unit (C, F or K)"},
     [](request_reader& s, parse_state&, const char*, const char* value) {
         return read_suggest_bias_option(s, value);
     }},
    {{"dissipation", "MW_PER_K", instead_group,
      "The sensor's dissipation constant for --suggest-bias (default 4 mW/K, a leaded sensor in still air).",
      "the sensor's dissipation constant in mW/K"},
     [](request_reader& s, parse_state&, const char*, const char* value) {
         return read_dissipation_option(s, value);
     }},
    {{"identify", "", instead_group,
      "Which sensor and which circuit explain the --points rows (every preset by how well it fits, the pull-up "
      "the rows imply, an offset or a load across the sensor); a sensor (--sensor, --beta, -s) and a bias (-b) "
      "given beside them are checked against the rows. Writes no table.",
      ""},
     looked_at},
    {{"page", "", instead_group,
      "Print where the page (thermtab.html, the same program in a browser) is installed, and exit.", ""},
     [](request_reader& s, parse_state&, const char*, const char*) {
         s.page = page_action{false};
         return parse_accepted;
     }},
    {{"open-page", "", instead_group, "Open that page in the desktop's browser, and exit.", ""},
     [](request_reader& s, parse_state&, const char*, const char*) {
         s.page = page_action{true};
         return parse_accepted;
     }},
    {{"completions", "SHELL", run_group,
      "Print the completion script for SHELL (bash, zsh, fish or powershell), made from these options, and exit.",
      "a shell: bash, zsh, fish or powershell"},
     [](request_reader& s, parse_state&, const char*, const char* value) {
         std::string script = completion_script(value);
         if (script.empty())
             return reject_long(s, "--completions knows bash, zsh, fish and powershell, not \"" + std::string(value) + "\"");
         return print_and_end(s, script);
     }},
    {{"strict", "", run_group, "When the checks find the table doubtful, write nothing and exit with status 3.", ""},
     set_flag<&request::strict>},
    {{"version", "", run_group, "Print the version and exit.", ""},
     [](request_reader& s, parse_state&, const char*, const char*) { return print_version(s); }},
    {{"help", "", run_group, "Print this help on standard output and exit.", ""},
     [](request_reader& s, parse_state&, const char*, const char*) { return long_help(s); }},
};

const long_option* find_long_option(std::string_view name) {
    for (const long_option& o : long_options)
        if (o.info.name == name) return &o;
    return nullptr;
}

bool takes_value(const long_option& o) { return o.info.takes_value(); }

// Reads the long option at argv[i] (moving i past a separate value). Returns
// parse_accepted to go on, or the exit status.
int parse_long_option(int argc, const char* const* argv, int& i, request_reader& s, parse_state& state) {
    const char* arg = argv[i];
    std::string_view body(arg + 2);
    std::size_t equals = body.find('=');
    std::string_view name = body.substr(0, equals);
    const long_option* option = find_long_option(name);
    if (!option) {
        // One line: what was not understood, what was likely meant, where the rest is.
        std::string nearest = nearest_option(name);
        report(s, std::string(arg) + ": no such option; " + (nearest.empty() ? "" : "did you mean " + nearest + "? ") +
                      s.program_name + " --help lists every option");
        return exit_rejected;
    }
    const char* value = nullptr;
    if (equals != std::string_view::npos) {
        if (!takes_value(*option))
            return reject_long(s, std::string(arg) + ": --" + std::string(name) + " takes no value; write --" +
                                      std::string(name));
        value = arg + 2 + equals + 1;
    } else if (takes_value(*option)) {
        if (i + 1 >= argc) return reject_long(s, "--" + std::string(name) + " needs " + std::string(option->info.needs));
        value = argv[++i];
    }
    return option->read(s, state, arg, value);
}

// --beta as the sensor it describes: T0 in the unit of -C or -F (read only
// now that all the arguments are), else 25 °C.
int beta_of(request_reader& s, const parse_state& state, beta_sensor& beta) {
    double t0 = state.beta_count == 3 ? to_kelvin(s.unit_given, state.beta_values[2]) : celsius_to_kelvin(25.0);
    if (!(t0 > 0.0))
        return reject_long(s, "--beta " + state.beta_text + ": T0 is at or below absolute zero; give T0 in kelvin, "
                              "or in the unit of -C or -F");
    beta = beta_sensor{state.beta_values[0], state.beta_values[1], t0, state.beta_text};
    return parse_accepted;
}

// --identify: the sensor named beside the measured rows, as a candidate.
int identify_candidate(request_reader& s, const parse_state& state) {
    if (state.points_source.empty())
        return reject_long(s, "--identify needs a --points table: the rows that were measured");
    s.pull_up_given = s.bias_given || (state.measured_on && state.measured_on->bias);
    if (state.candidate.empty()) return parse_accepted;
    sensor_candidate c;
    if (state.preset) {
        c.how = sensor_candidate::kind::preset;
        c.preset = state.preset->id;
        c.name = "--sensor " + c.preset;
    } else if (state.beta_given) {
        beta_sensor beta;
        if (int status = beta_of(s, state, beta); status != parse_accepted) return status;
        c.how = sensor_candidate::kind::beta;
        c.beta = beta.beta;
        c.r0 = beta.r0;
        c.t0 = beta.t0;
        c.name = "--beta " + beta.text;
    } else {
        c.how = sensor_candidate::kind::coefficients;
        const known_coefficients& k = state.coefficients;
        c.A = k.A;
        c.B = k.B;
        c.C = k.C;
        c.name = "-s " + general_text(k.A) + "," + general_text(k.B) + "," + general_text(k.C);
    }
    s.candidate = c;
    return parse_accepted;
}

// After the last argument: the sensor as described, one kind of description,
// the unit applied where no file is needed for it.
int complete_description(request_reader& s, parse_state& state) {
    bool table = !state.points_source.empty();
    if (state.r25 && !table) return reject_long(s, "--r25 scales a --points table of R/R25 ratios, and none was given");
    // The unit applies to all three temperatures, wherever they came from.
    for (calibration_point& p : state.points) p.temperature = to_kelvin(s.unit_given, p.temperature);
    if (state.measured_on && !table)
        return reject_long(s, "--measured-on is the circuit a --points table of volts or counts was measured on, and "
                              "none was given");
    if (table) s.described = points_table{state.points_source, state.r25, state.measured_on};
    if (s.identify) return identify_candidate(s, state);
    if (table) return parse_accepted;
    if (state.preset) {
        // The preset's points are in its own unit; -C or -F may only agree.
        const sensor_preset& p = *state.preset;
        if (s.unit_given != 0 && s.unit_given != p.unit) {
            return reject_long(s, "--sensor " + std::string(p.id) + ": its temperatures are in " + unit_name(p.unit) +
                                      ", but -" + s.unit_given + " says " + unit_name(s.unit_given));
        }
        s.described = preset_sensor{&p};
        // Which sensor was meant, kept in the tables themselves.
        if (!s.label_given)
            s.label = std::string(p.description) + " (--sensor " + std::string(p.id) + "; " + std::string(p.source) + ")";
    } else if (state.beta_given) {
        beta_sensor beta;
        if (int status = beta_of(s, state, beta); status != parse_accepted) return status;
        s.described = beta;
    } else if (state.measured) {
        s.described = three_points{state.points, state.temperatures_given};
    } else {
        s.described = state.coefficients;
    }
    return parse_accepted;
}

// Whether the sensor as described is rows a table can follow.
bool has_rows(const sensor_description& d) {
    return std::holds_alternative<three_points>(d) || std::holds_alternative<points_table>(d) ||
           std::holds_alternative<preset_sensor>(d);
}

// --interpolate follows rows; --voltage-output is a sender with no bias
// resistor, read through the ADC reference and the divider only.
int rows_to_follow(request_reader& s) {
    bool table = std::holds_alternative<points_table>(s.described);
    if (s.log && !table) return reject_long(s, "--log needs a --points table: the datalog's rows");
    if (s.voltage_output) {
        const char* clash = s.bias_given           ? "-b"
                            : s.circuit.supply   ? "--supply"
                            : s.circuit.parallel ? "--parallel"
                            : s.circuit.series   ? "--series"
                                                 : nullptr;
        if (clash)
            return reject_long(s, std::string("--voltage-output takes no ") + clash +
                                      ": the sender drives its own voltage, read through --adc-ref and --divider only");
        if (!table)
            return reject_long(s, "--voltage-output needs a --points table of the sender's volts, its header naming "
                                  "them (as U[V])");
        s.interpolate = true;
    }
    if (s.interpolate && !has_rows(s.described))
        return reject_long(s, "--interpolate needs rows to follow: --points, -t and -r, or --sensor");
    if (s.interpolate && (s.tolerance || s.suggest_range))
        return reject_long(s, std::string(s.tolerance ? "--tolerance" : "--suggest-bias") +
                                  " needs a sensor's curve, and --interpolate follows rows");
    return parse_accepted;
}

// --read reads tables and --check compares them: neither writes one, and
// --read needs no sensor.
int exclusive_actions(request_reader& s, const parse_state& state) {
    if (!s.read_files.empty()) {
        std::string clash = s.check                                        ? "--check"
                            : s.cts || s.iat                                ? "-c or -i"
                            : !state.description.empty()                   ? state.description
                                                                           : "";
        if (!clash.empty()) {
            return reject_long(s, "--read takes no " + clash + ": it writes no table and reads the sensor from the file");
        }
    }
    if (s.check && !s.cts && !s.iat) {
        return reject_long(s, "--check needs -c, -i or both: the tables to compare");
    }
    if (s.identify) {
        std::string clash = s.check ? "--check" : !s.read_files.empty() ? "--read" : s.cts || s.iat ? "-c or -i"
                            : s.tolerance ? "--tolerance" : s.suggest_range ? "--suggest-bias"
                            : s.interpolate && !s.voltage_output ? "--interpolate"
                            : s.voltage_output ? "--voltage-output" : "";
        if (!clash.empty())
            return reject_long(s, "--identify takes no " + clash + ": it writes no table and reads no other");
    }
    if (s.page) {
        std::string clash = s.check ? "--check" : !s.read_files.empty() ? "--read" : s.identify ? "--identify"
                            : s.cts || s.iat ? "-c or -i" : s.tolerance ? "--tolerance"
                            : s.suggest_range ? "--suggest-bias" : "";
        if (!clash.empty()) return reject_long(s, "--page and --open-page take no " + clash + ": they only find the page");
    }
    if (s.dissipation && !s.suggest_range)
        return reject_long(s, "--dissipation weighs the self-heating of --suggest-bias, and none was asked for");
    // Each is a report of its own: not a check, a read-back or the other.
    for (auto [given, name] : {std::pair{s.tolerance.has_value(), "--tolerance"},
                               std::pair{s.suggest_range.has_value(), "--suggest-bias"}}) {
        if (!given) continue;
        std::string clash = s.check ? "--check" : !s.read_files.empty() ? "--read" : "";
        if (std::string(name) == "--suggest-bias" && clash.empty())
            clash = s.tolerance ? "--tolerance" : s.cts || s.iat ? "-c or -i" : "";
        if (!clash.empty())
            return reject_long(s, std::string(name) + " takes no " + clash +
                                      (std::string(name) == "--suggest-bias" ? ": it writes no table" : ""));
    }
    return parse_accepted;
}

// Letters after an option without a value are ignored ("-Celsius" is -C);
// when they are all option letters themselves ("-ic"), somebody meant them.
void ignored_letters(request_reader& s, const char* arg) {
    const char* rest = arg + 2;
    if (*rest == '\0') return;
    for (const char* p = rest; *p; ++p)
        if (!std::strchr("iclbsrtFC", *p)) return;
    std::string finding = "\"";
    finding.append(arg).append("\" is read as -").append(1, arg[1]).append("; give each option separately");
    s.command_line_findings.push_back(std::move(finding));
}

int parse_arguments(int argc, const char* const* argv, request_reader& s) {
    parse_state state;
    looked_ahead ahead = look_ahead(argc, argv);
    s.check = ahead.check;
    state.identify = ahead.identify;
    s.identify = ahead.identify;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '-') return reject(s, "Invalid argument.", arg);
        if (arg[1] == '-' && arg[2] != '\0') {
            int status = parse_long_option(argc, argv, i, s, state);
            if (status != parse_accepted) return status;
            continue;
        }
        char option = arg[1];
        if (option == 'C' || option == 'F' || option == 'c' || option == 'i') ignored_letters(s, arg);
        switch (option) {
        case 'C':
            if (s.unit_given == 'F') return reject(s, "Temperature already set to Fahrenheit.", arg);
            s.unit_given = 'C';
            continue;
        case 'F':
            if (s.unit_given == 'C') return reject(s, "Temperature already set to Celsius", arg);
            s.unit_given = 'F';
            continue;
        case 'c':
            if (int status = ask_table(s, s.cts, s.cts_creatable, s.cts_target, "thermfactor.inc", "CTS", arg);
                status != parse_accepted)
                return status;
            continue;
        case 'i':
            if (int status = ask_table(s, s.iat, s.iat_creatable, s.iat_target, "airdenfactor.inc", "IAT", arg);
                status != parse_accepted)
                return status;
            continue;
        case 'b':
        case 'l':
        case 'r':
        case 's':
        case 't':
            break;
        case 'h':
        case '?':
            return help(s);
        default:
            return reject_short(s, "", "", std::string(arg) + " is not an option");
        }

        // Options with a value: attached, or else the whole next argument,
        // whatever it looks like. Given last with nothing attached, there is
        // no value at all.
        const char* value = nullptr;
        if (arg[2] != '\0')
            value = arg + 2;
        else if (i + 1 < argc)
            value = argv[++i];

        if (option == 'l') {
            if (value)
                s.label = std::string(value);
            else
                s.label.reset();
            s.label_given = true;
            continue;
        }
        if (!value) value = "";
        if (option == 'b') {
            if (!is_decimal_number(value)) {
                // Ohms as a schematic writes them: -b keeps its plain numbers, and says which.
                std::string plain, why;
                bool schematic = std::strpbrk(value, "kKMRr\xCE") != nullptr || std::strstr(value, "ohm");  // \xCE: Ω
                if (schematic && plain_ohms(value, plain, why)) {
                    int status = reject(s, "Invalid bias resistor value.", value);
                    report(s, std::string("-b takes plain ohms: write -b").append(plain).append(" for ").append(value));
                    return status;
                }
                return reject_short(s, "Invalid bias resistor value.", value, short_value_wanted('b'));
            }
            s.bias = std::strtod(value, nullptr);
            s.bias_given = true;
            continue;
        }

        double values[3];
        int count = 0;
        parse_value_list(value, values, count);
        if (option == 'r') {
            if (count != 3)
                return reject_short(s, "Wrong number of resistance values (should be 3)", value, short_value_wanted('r'));
            for (int k = 0; k < 3; ++k) state.points[k].resistance = values[k];
            state.measured = true;
        } else if (option == 's') {
            if (count != 3)
                return reject_short(s, "Wrong number of Steinhart-Hart coefficients (should be 3)", value,
                                    short_value_wanted('s'));
            state.coefficients = {values[0], values[1], values[2]};
        } else {
            if (count != 3)
                return reject_short(s, "Wrong number of temperature values (should be 3)", value, short_value_wanted('t'));
            for (int k = 0; k < 3; ++k) state.points[k].temperature = values[k];
            state.measured = true;
            state.temperatures_given = true;
        }
        const char name[] = {'-', option, '\0'};
        if (int status = describe_sensor(s, state, name, arg); status != parse_accepted) return status;
    }
    if (int status = read_suggest_range(s); status != parse_accepted) return status;
    if (int status = complete_description(s, state); status != parse_accepted) return status;
    if (int status = rows_to_follow(s); status != parse_accepted) return status;
    return exclusive_actions(s, state);
}

}  // namespace

std::vector<option_info> long_option_list() {
    std::vector<option_info> list;
    for (const long_option& o : long_options) list.push_back(o.info);
    return list;
}

std::string long_options_help() {
    // Each heading, then its options: the name and value in the first 24
    // columns, what it does wrapped to the 79th.
    constexpr std::size_t indent = 24, width = 79;
    std::string text = "\nLong options:\n";
    std::string_view group;
    for (const long_option& o : long_options) {
        if (o.info.group != group) {
            group = o.info.group;
            text.append("\n").append(group).append(":\n");
        }
        std::string head = "  --";
        head.append(o.info.name);
        if (o.info.takes_value()) head.append(" ").append(o.info.value);
        std::string line = head;
        if (line.size() + 2 > indent) {
            text.append(line).append("\n");
            line.clear();
        }
        std::size_t column = 0;  // characters, not bytes: °, Ω and the like count once
        auto columns = [](std::string_view t) {
            std::size_t n = 0;
            for (char c : t) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            return n;
        };
        line.resize(line.empty() ? indent : std::max(line.size(), indent), ' ');
        column = columns(line);
        std::string_view words = o.info.help;
        while (!words.empty()) {
            std::size_t space = words.find(' ');
            std::string_view word = words.substr(0, space);
            words = space == std::string_view::npos ? std::string_view() : words.substr(space + 1);
            if (column > indent && column + 1 + columns(word) > width) {
                text.append(line).append("\n");
                line.assign(indent, ' ');
                column = indent;
            }
            if (column > indent) {
                line.append(" ");
                ++column;
            }
            line.append(word);
            column += columns(word);
        }
        text.append(line).append("\n");
    }
    // Which sensor a run without a sensor option describes, and when a GM
    // owner wants --sensor gm instead: the question the usage screen leaves.
    text.append(
        "\nThe built-in sensor (no -s, -t, -r, --points, --beta or --sensor):\n"
        "  Coefficients labelled \"GM 121 463 12 sensor data.\", close to the points\n"
        "  -20 C 28681 ohm, 30 C 2238 ohm and 98.9 C 177 ohm (the default -t and -r);\n"
        "  its tables are byte for byte those the original tool made. --sensor gm is\n"
        "  solved through the published points -40 C 100000, 40 C 1459 and 130 C 70\n"
        "  ohm. The two agree within 0.3 F from -40 F to 110 F and part above: at\n"
        "  177 ohm the built-in reads 211.0 F, --sensor gm 208.6 F (2.4 F apart at\n"
        "  212 F). Keep the built-in one to remake or --check a table made that way;\n"
        "  for a new table for a GM sensor use --sensor gm, whose points reach 266 F.\n");
    // Four ways tuners come: a sensor by name, a maker's table, a voltage
    // map from another device, a log of this board's counts.
    text.append(
        "\nExamples:\n"
        "  thermtab --sensor gm -c -i\n"
        "      a GM sensor by name, both tables on the stock 2490 ohm bias\n"
        "  thermtab --points table.csv -c -i\n"
        "      a maker's table, one row a line: T(C),R (kOhm) then -40,45.313 ...\n"
        "  thermtab --points map.csv --measured-on bias=2k2 -c -i\n"
        "      volts another device read on its own 2.2 kOhm pull-up: T(C),U(V)\n"
        "  thermtab --points log.csv --log -c -i\n"
        "      a datalog of this board's counts against a thermometer: T(F),ADC\n");
    return text;
}

bool names_an_option(std::string_view word) {
    if (word.size() >= 2 && word[0] == '-' && word[1] != '-') return std::strchr("iclbsrtFCh?", word[1]) != nullptr;
    if (word.size() > 2 && word.substr(0, 2) == "--") return find_long_option(word.substr(2, word.find('=') - 2)) != nullptr;
    return false;
}

namespace {

// The one thing the options asked for, the combinations refused already.
action chosen_action(const request_reader& s) {
    if (s.page) return *s.page;
    if (!s.read_files.empty()) return read_action{s.read_files};
    if (s.identify) return identify_action{s.candidate, s.pull_up_given};
    if (s.suggest_range) return suggest_bias_action{s.suggest_range->first, s.suggest_range->second, s.suggest_unit, s.dissipation};
    table_choice tables{s.cts, s.iat};
    if (s.check) return check_action{tables};
    if (s.tolerance) return tolerance_action{*s.tolerance, {tables, s.console_enabled}};
    return write_action{tables, s.console_enabled};
}

}  // namespace

int parse_command_line(int argc, const char* const* argv, request& r, ending& e) {
    // Nothing is created or read here: a run that ends with the command line
    // leaves every file as it was.
    request_reader s;
    if (argc > 0 && argv[0]) s.program_name = argv[0];
    int status = parse_arguments(argc, argv, s);
    if (status == parse_accepted) s.what = chosen_action(s);
    r = std::move(static_cast<request&>(s));
    e = std::move(s.said);
    e.status = status;
    return status;
}

}  // namespace thermtab
