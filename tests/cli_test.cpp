/*
 * Tests how the command line is read, at three levels: parse_value_list on its own, whole argument
 * lists through testing::parse, and the shell completion scripts. Each parse case gives the exit
 * status, the exact error-stream text and, optionally, a check of the request left behind.
 * Expected error texts are built from the usage_text helpers, so wording changes are made there
 * once. Each parse runs in a fresh scratch directory, which must still be empty afterwards. A
 * default-constructed request is the reference for every built-in value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "request/command_line.h"
#include "request/completions.h"
#include "request/sensor_presets.h"
#include "command_line.h"
#include "scratch_dir.h"
#include "usage_text.h"

namespace thermtab {
namespace {

using testing::help_screen;
using testing::usage_screen;
using testing::usage_with_error;
using testing::closed;
using testing::r_wanted;
using testing::t_wanted;
using testing::s_wanted;
using testing::b_wanted;

// The cases fix the list grammar. Only commas separate elements, and a leading '+', a leading '.',
// a space or an empty element stops the list. Text after the last number is ignored. The count
// keeps rising past three while the buffer stores only three, so "1,2,3,4" gives count 4 and
// buffer {1,2,3}.
TEST(ValueList, ReadsUpToTheFirstElementThatIsNotANumber) {
    struct {
        const char* text;
        int count;
        std::vector<double> values;  // the stored ones
    } cases[] = {
        {"6000,450,190", 3, {6000, 450, 190}},
        {"6000,450,190,", 3, {6000, 450, 190}},
        {"1, 2, 3", 1, {1}},
        {"+1,2,3", 0, {}},
        {".5,1,2", 0, {}},
        {"1;2;3", 1, {1}},
        {"1e3,2,3", 3, {1000, 2, 3}},
        {"6000,450,190ohm", 3, {6000, 450, 190}},
        {"1,2,3,4", 4, {1, 2, 3}},
        {"1,2,3,4,5,6,7", 7, {1, 2, 3}},  // nothing is stored past the third
        {"-1.5,-0,2", 3, {-1.5, -0.0, 2}},
        {"", 0, {}},
        {"1,,2", 1, {1}},
        {"1,2,-", 2, {1, 2}},  // a lone '-' does not convert: the list ends there
        {"-x,1,2", 0, {}},
    };
    for (const auto& c : cases) {
        // The buffer is pre-filled with -7 so that slots the parser never wrote can be told from
        // written ones. Count starts at -1, so a call that never sets it fails every case.
        double buffer[3] = {-7, -7, -7};
        int count = -1;
        parse_value_list(c.text, buffer, count);
        EXPECT_EQ(count, c.count) << c.text;
        for (std::size_t k = 0; k < c.values.size(); ++k) EXPECT_EQ(buffer[k], c.values[k]) << c.text << " #" << k;
        // Slots past the stored values must still hold -7. For example, "1;2;3" stores only
        // buffer[0] = 1, so buffer[1] and buffer[2] stay -7.
        for (std::size_t k = c.values.size(); k < 3; ++k) EXPECT_EQ(buffer[k], -7) << c.text << " #" << k;
    }
}

// One command line and what reading it must produce. A null check means only the status and the
// error text are compared.
struct parse_case {
    std::vector<const char*> args;  // after the program name
    int status;                     // parse_accepted, or the exit status
    std::string errors;             // what the error stream receives
    std::function<void(const request&)> check;
};

// Names a failing parameter by its arguments in brackets, so an empty argument shows as [] rather
// than vanishing.
void PrintTo(const parse_case& c, std::ostream* os) {
    for (const char* a : c.args) *os << '[' << a << ']';
}

class ParseCommandLine : public ::testing::TestWithParam<parse_case> {};

TEST_P(ParseCommandLine, SettingsOrUsage) {
    const parse_case& c = GetParam();
    // The scratch directory lives for the whole test, so the emptiness check at the end sees
    // anything written while parsing.
    testing::scratch_directory scratch;  // where -c and -i would land
    request s;
    // Collects what the parse printed. The whole error text is compared, so one extra or missing
    // line fails the case.
    ending said;
    int status = testing::parse(c.args, s, &said);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(said.err, c.errors);
    if (c.check) c.check(s);
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));  // reading the command line creates nothing
}

// The defaults every case compares against, so the built-in label, points and coefficients are
// never written out as literals here.
const request builtin;

// Compares only the three calibration temperatures. It uses EXPECT_DOUBLE_EQ, which allows a few
// units in the last place, because unit conversions need not match a hand-written sum bit for bit.
void expect_points(const request& s, double t1, double t2, double t3) {
    EXPECT_DOUBLE_EQ(s.sensor.points[0].temperature, t1);
    EXPECT_DOUBLE_EQ(s.sensor.points[1].temperature, t2);
    EXPECT_DOUBLE_EQ(s.sensor.points[2].temperature, t3);
}

// The exact message texts the parser prints; the cases compare against them character for
// character.
const std::string fahrenheit_set = "Temperature already set to Fahrenheit.";
const std::string celsius_set = "Temperature already set to Celsius";
const std::string wrong_r = "Wrong number of resistance values (should be 3)";
const std::string wrong_s = "Wrong number of Steinhart-Hart coefficients (should be 3)";
const std::string wrong_t = "Wrong number of temperature values (should be 3)";
const std::string bad_bias = "Invalid bias resistor value.";

// The cases are independent, since each starts from a fresh request and scratch directory. Any
// status other than parse_accepted is what the program would exit with.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCommandLine,
    ::testing::Values(
        parse_case{{}, parse_accepted, "",
                   [](const request& s) {
                       // No arguments at all: the built-in label, an unmeasured sensor, output to
                       // the console, and the built-in temperatures as these exact doubles, down
                       // to their last digits.
                       EXPECT_EQ(s.label, builtin.label);
                       EXPECT_FALSE(s.sensor.measured);
                       EXPECT_TRUE(console_shown(s.what));
                       expect_points(s, 253.14999999999998, 303.15000000000003, 372.03888888888895);
                   }},
        // Rejections: the ERROR line quotes the value, attached or not.
        parse_case{{"-r1,2"}, exit_rejected, closed(usage_with_error(wrong_r, "1,2"), r_wanted), nullptr},
        parse_case{{"-r", "1,2"}, exit_rejected, closed(usage_with_error(wrong_r, "1,2"), r_wanted), nullptr},
        parse_case{{"-r", ""}, exit_rejected, closed(usage_with_error(wrong_r, ""), r_wanted), nullptr},
        parse_case{{"-r"}, exit_rejected, closed(usage_with_error(wrong_r, ""), r_wanted), nullptr},  // nothing after it
        parse_case{{"-s1,2,3,4"}, exit_rejected, closed(usage_with_error(wrong_s, "1,2,3,4"), s_wanted), nullptr},
        parse_case{{"-t", "1, 2, 3"}, exit_rejected, closed(usage_with_error(wrong_t, "1, 2, 3"), t_wanted), nullptr},
        parse_case{{"-t1,2,-"}, exit_rejected, closed(usage_with_error(wrong_t, "1,2,-"), t_wanted), nullptr},
        parse_case{{"foo"}, exit_rejected, usage_with_error("Invalid argument.", "foo"), nullptr},
        parse_case{{"-c", "-x"}, exit_rejected, closed(usage_screen, "-x is not an option"), nullptr},
        parse_case{{"-x"}, exit_rejected, closed(usage_screen, "-x is not an option"), nullptr},
        parse_case{{"-"}, exit_rejected, closed(usage_screen, "- is not an option"), nullptr},
        parse_case{{"--versions"}, exit_rejected,
                   "thermtab: --versions: no such option; did you mean --version? thermtab --help lists every option\n", nullptr},
        parse_case{{"--strict=1"}, exit_rejected,
                   "thermtab: --strict=1: --strict takes no value; write --strict\nTry 'thermtab --help' for more.\n", nullptr},
        parse_case{{"--points"}, exit_rejected,
                   "thermtab: --points needs a file name (- for standard input)\nTry 'thermtab --help' for more.\n", nullptr},
        parse_case{{"--", "-c"}, exit_rejected, closed(usage_screen, "-- is not an option"), nullptr},
        // One way of describing the sensor: -r, -t and -s combine, --points and --beta stand alone.
        parse_case{{"-r1,2,3", "--beta", "3950,10000"}, exit_rejected,
                   usage_with_error("Options -r and --beta both describe the sensor.", "--beta"), nullptr},
        parse_case{{"--beta=3950,10000", "-s1,2,3"}, exit_rejected,
                   usage_with_error("Options --beta and -s both describe the sensor.", "-s1,2,3"), nullptr},
        parse_case{{"--beta", "3950,10000", "--points", "/nonexistent"}, exit_rejected,
                   usage_with_error("Options --beta and --points both describe the sensor.", "--points"), nullptr},
        parse_case{{"--beta", "3950"}, exit_rejected,
                   "thermtab: --beta 3950: a beta sensor is BETA,R0[,T0], all positive; write it as --beta 3950,10000 (B 3950 K, 10 kOhm at 25 °C)\nTry 'thermtab --help' for more.\n", nullptr},
        parse_case{{"--beta", "3950,0"}, exit_rejected,
                   "thermtab: --beta 3950,0: a beta sensor is BETA,R0[,T0], all positive; write it as --beta 3950,10000 (B 3950 K, 10 kOhm at 25 °C)\nTry 'thermtab --help' for more.\n", nullptr},
        parse_case{{"--beta", "3950,1e4,25,1"}, exit_rejected,
                   "thermtab: --beta 3950,1e4,25,1: a beta sensor is BETA,R0[,T0], all positive; write it as --beta 3950,10000 (B 3950 K, 10 kOhm at 25 °C)\nTry 'thermtab --help' for more.\n",
                   nullptr},
        parse_case{{"--beta", "3950,x"}, exit_rejected,
                   "thermtab: --beta 3950,x: a beta sensor is BETA,R0[,T0], all positive; write it as --beta 3950,10000 (B 3950 K, 10 kOhm at 25 °C)\nTry 'thermtab --help' for more.\n", nullptr},
        parse_case{{"--beta", "3950,10000,-274", "-C"}, exit_rejected,
                   "thermtab: --beta 3950,10000,-274: T0 is at or below absolute zero; give T0 in kelvin, or in the unit of -C or -F\n"
                   "Try 'thermtab --help' for more.\n",
                   nullptr},
        parse_case{{"--points", "/nonexistent/table.csv"}, exit_rejected,
                   "thermtab: /nonexistent/table.csv: cannot read: No such file or directory\n", nullptr},
        parse_case{{"--strict", "-r1,2,3", "-t4,5,6"}, parse_accepted, "",
                   [](const request& s) {
                       // --strict is accepted alongside sensor data. Giving -r and -t together
                       // marks the sensor as measured.
                       EXPECT_TRUE(s.strict);
                       EXPECT_TRUE(s.sensor.measured);
                   }},
        parse_case{{"-h"}, 0, help_screen, nullptr},
        parse_case{{"-?"}, 0, help_screen, nullptr},
        parse_case{{"-F", "-C"}, exit_rejected, usage_with_error(fahrenheit_set, "-C"), nullptr},
        parse_case{{"-C", "-Fahrenheit"}, exit_rejected, usage_with_error(celsius_set, "-Fahrenheit"), nullptr},
        parse_case{{"-bfoo"}, exit_rejected, closed(usage_with_error(bad_bias, "foo"), b_wanted), nullptr},
        // Ohms as a schematic writes them stay refused by -b, with the plain number named.
        parse_case{{"-b2.2k"}, exit_rejected,
                   usage_with_error(bad_bias, "2.2k") + "thermtab: -b takes plain ohms: write -b2200 for 2.2k\n", nullptr},
        parse_case{{"-b", "2k2"}, exit_rejected,
                   usage_with_error(bad_bias, "2k2") + "thermtab: -b takes plain ohms: write -b2200 for 2k2\n", nullptr},
        // Help and the version answer before any file on the line is read;
        // -h as the value of -l is a label, and a refusal before -h stays.
        parse_case{{"--points", "/nonexistent/table.csv", "-h"}, 0, help_screen, nullptr},
        parse_case{{"--points", "-", "-?"}, 0, help_screen, nullptr},
        parse_case{{"--points", "/nonexistent/table.csv", "--version"}, 0, "", nullptr},
        parse_case{{"-l", "-h"}, parse_accepted, "", [](const request& s) { EXPECT_EQ(s.label, "-h"); }},
        parse_case{{"-x", "--points", "/nonexistent/table.csv", "-h"}, exit_rejected, closed(usage_screen, "-x is not an option"),
                   nullptr},
        parse_case{{"-b", ""}, exit_rejected, closed(usage_with_error(bad_bias, ""), b_wanted), nullptr},
        parse_case{{"-b"}, exit_rejected, closed(usage_with_error(bad_bias, ""), b_wanted), nullptr},
        parse_case{{"-b", " 2490"}, exit_rejected, closed(usage_with_error(bad_bias, " 2490"), b_wanted), nullptr},
        parse_case{{"-binf"}, exit_rejected, closed(usage_with_error(bad_bias, "inf"), b_wanted), nullptr},
        // Values attached or in the next argument, whatever it looks like.
        parse_case{{"-b", "-5"}, parse_accepted, "", [](const request& s) { EXPECT_EQ(s.bias, -5.0); }},
        parse_case{{"-b2490.5", "-b0"}, parse_accepted, "", [](const request& s) { EXPECT_EQ(s.bias, 0.0); }},
        parse_case{{"-b1e3"}, parse_accepted, "", [](const request& s) { EXPECT_EQ(s.bias, 1000.0); }},
        parse_case{{"-l", "-i"}, parse_accepted, "",
                   [](const request& s) {
                       // -i standing after -l is taken as the label's value, not as an option, so
                       // output stays on the console.
                       EXPECT_EQ(s.label, "-i");
                       EXPECT_TRUE(console_shown(s.what));
                   }},
        parse_case{{"-l"}, parse_accepted, "",
                   [](const request& s) {
                       // A bare -l at the end leaves the label as nullopt, while label_given
                       // records that -l appeared. Compare the next case, where -l "" gives an
                       // empty label instead.
                       EXPECT_EQ(s.label, std::nullopt);
                       EXPECT_TRUE(s.label_given);
                   }},
        parse_case{{"-l", ""}, parse_accepted, "", [](const request& s) { EXPECT_EQ(s.label, ""); }},
        // Label rule: sensor data clears the built-in label; -l wins wherever it stands.
        parse_case{{"-s0.0015,0.00023,1.2e-7"}, parse_accepted, "",
                   [](const request& s) {
                       // -s alone clears the built-in label to empty and stores the coefficients
                       // exactly as typed. measured stays false, because -s gives coefficients,
                       // not calibration points.
                       EXPECT_EQ(s.label, "");
                       EXPECT_FALSE(s.sensor.measured);
                       EXPECT_EQ(s.sensor.A, 0.0015);
                       EXPECT_EQ(s.sensor.B, 0.00023);
                       EXPECT_EQ(s.sensor.C, 1.2e-7);
                   }},
        parse_case{{"-lMine", "-s1,2,3"}, parse_accepted, "", [](const request& s) { EXPECT_EQ(s.label, "Mine"); }},
        parse_case{{"-s1,2,3", "-lMine"}, parse_accepted, "", [](const request& s) { EXPECT_EQ(s.label, "Mine"); }},
        parse_case{{"-s1,2,3", "-r6000,450,190"}, parse_accepted, "",
                   [](const request& s) {
                       // -r after -s makes the sensor measured. The new resistances replace the
                       // built-in ones, while the temperatures stay the built-in ones.
                       EXPECT_TRUE(s.sensor.measured);
                       EXPECT_EQ(s.sensor.points[0].resistance, 6000.0);
                       EXPECT_EQ(s.sensor.points[1].resistance, 450.0);
                       EXPECT_EQ(s.sensor.points[2].resistance, 190.0);
                       expect_points(s, 253.14999999999998, 303.15000000000003, 372.03888888888895);
                   }},
        parse_case{{"-r1,2,3", "-r4,5,6"}, parse_accepted, "",
                   [](const request& s) { EXPECT_EQ(s.sensor.points[2].resistance, 6.0); }},
        // Units apply after the last argument, in either order, to all three points.
        parse_case{{"-t0,70,100", "-C"}, parse_accepted, "",
                   [](const request& s) { expect_points(s, 273.15, 343.15, 373.15); }},
        parse_case{{"-C", "-t0,70,100"}, parse_accepted, "",
                   [](const request& s) { expect_points(s, 273.15, 343.15, 373.15); }},
        parse_case{{"-Celsius", "-t", "0,70,100"}, parse_accepted, "",
                   [](const request& s) { expect_points(s, 273.15, 343.15, 373.15); }},
        parse_case{{"-F", "-t32,212,-40"}, parse_accepted, "",
                   [](const request& s) { expect_points(s, 273.15, 373.15, 233.15); }},
        parse_case{{"-F", "-r6000,450,190"}, parse_accepted, "",
                   [](const request& s) {
                       // Without -t the built-in kelvin values are read as Fahrenheit.
                       expect_points(s, (253.14999999999998 + 459.67) * 5 / 9, (303.15000000000003 + 459.67) * 5 / 9,
                                     (372.03888888888895 + 459.67) * 5 / 9);
                   }},
        parse_case{{"-C", "-C"}, parse_accepted, "",
                   [](const request& s) {
                       // No points given: the built-in coefficients, whatever the unit.
                       EXPECT_FALSE(s.sensor.measured);
                       // A repeated -C is accepted, unlike -F followed by -C. With no points
                       // given, the built-in A and C come through unchanged.
                       EXPECT_EQ(s.sensor.A, builtin.sensor.A);
                       EXPECT_EQ(s.sensor.C, builtin.sensor.C);
                   }},
        parse_case{{"-C", "-C", "-r6000,450,190"}, parse_accepted, "",
                   [](const request& s) {
                       // Each built-in temperature is shifted by 273.15 once, not twice, so the
                       // repeated -C converts only once.
                       expect_points(s, 253.14999999999998 + 273.15, 303.15000000000003 + 273.15, 372.03888888888895 + 273.15);
                       EXPECT_TRUE(s.sensor.measured);
                   }},
        parse_case{{"-t1,2,3"}, parse_accepted, "",
                   [](const request& s) {
                       // -t alone leaves the resistances at their built-in values; 28681 is the
                       // built-in first resistance.
                       expect_points(s, 1, 2, 3);  // kelvin without a unit option
                       EXPECT_EQ(s.sensor.points[0].resistance, 28681.0);
                   }}));

}  // namespace
// Each shell's completions offer every option of the table and every
// sensor's name, as that shell spells them; a shell it does not know gets
// nothing.
TEST(Completions, EveryShellOffersEveryOptionAndSensor) {
    // A shell's name and how its script spells a long option. For fish, for example, the option
    // points is sought as "complete -c thermtab -l points ".
    const struct {
        const char* shell;
        std::string (*spelled)(std::string_view option);
    } shells[] = {
        {"bash", [](std::string_view o) { return " --" + std::string(o); }},
        {"zsh", [](std::string_view o) { return "'--" + std::string(o); }},
        {"fish", [](std::string_view o) { return "complete -c thermtab -l " + std::string(o) + " "; }},
        {"powershell", [](std::string_view o) { return "'--" + std::string(o) + "'"; }},
    };
    // A plain substring search, so any occurrence counts. Every entry of long_option_list, every
    // preset id and every short option letter must each appear at least once.
    for (const auto& s : shells) {
        std::string script = completion_script(s.shell);
        for (const option_info& o : long_option_list())
            EXPECT_NE(script.find(s.spelled(o.name)), std::string::npos) << s.shell << " --" << o.name;
        for (const sensor_preset& p : sensor_presets())
            EXPECT_NE(script.find(std::string(p.id)), std::string::npos) << s.shell << " " << p.id;
        // The short options i, c, l, b, s, r, t, F, C and h, each sought with a leading dash.
        for (char letter : std::string("iclbsrtFCh"))
            EXPECT_NE(script.find(std::string("-") + letter), std::string::npos) << s.shell << " -" << letter;
    }
    // An unknown shell gets an empty script, not an error.
    EXPECT_EQ(completion_script("tcsh"), "");
}

}  // namespace thermtab
