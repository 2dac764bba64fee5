#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "request/command_line.h"
#include "command_line.h"
#include "checks/checks.h"
#include "sensor/thermistor.h"

namespace thermtab {
namespace {

struct check_case {
    std::vector<const char*> args;
    // Each finding's text, or its beginning where the rest is a value that
    // no hand calculation gives.
    std::vector<std::string> findings;
    bool more_may_follow = false;  // findings of degenerate arithmetic past those listed
};

void PrintTo(const check_case& c, std::ostream* os) {
    for (const char* a : c.args) *os << '[' << a << ']';
}

class Checks : public ::testing::TestWithParam<check_case> {};

// What the checks find in the tables of the sensor a request describes.
std::vector<std::string> findings_of(const request& r) {
    coefficients c = solve_coefficients(r);
    return check_settings(r, c, compute_curve(c, r.wired()));
}

TEST_P(Checks, FindWhatMakesATableNonsense) {
    const check_case& c = GetParam();
    request s;
    ASSERT_EQ(testing::parse(c.args, s), parse_accepted);
    std::vector<std::string> findings = findings_of(s);
    if (c.more_may_follow)
        ASSERT_GE(findings.size(), c.findings.size()) << ::testing::PrintToString(findings);
    else
        ASSERT_EQ(findings.size(), c.findings.size()) << ::testing::PrintToString(findings);
    for (std::size_t i = 0; i < c.findings.size(); ++i)
        EXPECT_EQ(findings[i].substr(0, c.findings[i].size()), c.findings[i]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Checks,
    ::testing::Values(
        // Sound tables: nothing to say.
        check_case{{}, {}},
        check_case{{"-t0,70,100", "-r6000,450,190", "-C"}, {}},
        // A slightly negative C with a perfectly monotonic table.
        check_case{{"-t-40,25,125", "-r247565,10000,556", "-C"}, {}},
        check_case{{"-s0.0015,0.00023,1.2e-7", "-b2200"}, {}},
        // Matching confirmation lines, yet the curve rises to count 11 and then falls.
        check_case{{"-t68,305,500", "-r500,269,70", "-C"},
                   {"temperature is not monotonic: it rises up to count 11 (", "air-density byte at count "}},
        // Two equal resistances: C's denominator is zero.
        check_case{{"-t0,50,100", "-r1000,1000,200", "-C"},
                   {"coefficient A is not finite (nan)", "coefficient B is not finite (",
                    "coefficient C is not finite (", "temperature at count 1 is not finite (nan)"}},
        // No bias: every resistance 0, every temperature absolute zero, every
        // density byte 1760705.
        check_case{{"-b0"},
                   {"bias resistor 0 ohm is not a finite positive number",
                    "temperature stays flat from count 1 to 2 (-459.67 °F)",
                    "air-density byte at count 1 is 1760705, outside 0..255"}},
        check_case{{"-b-2490"}, {"bias resistor -2490 ohm is not a finite positive number", "temperature at count 1"}},
        // An infinite bias: every resistance infinite, every temperature 0 K.
        check_case{{"-b1e400"},
                   {"bias resistor inf ohm is not a finite positive number",
                    "temperature stays flat from count 1 to 2 (-459.67 °F)",
                    "air-density byte at count 1 is 1760705, outside 0..255"}},
        // -C without -t: the built-in kelvin values taken as Celsius.
        check_case{{"-r28681,2238,177", "-C"},
                   {"-C was applied to the built-in calibration temperatures (no -t given): "
                    "253.15, 303.15 and 372.04 K were read as °C",
                    // Read as 253 to 372 °C, the curve holds nothing an engine is for.
                    "the coolant range, 32 to 212 °F, falls on no count of the 254",
                    "the air range, -40 to 150 °F, falls on no count of the 254"}},
        // -C or -F where no solve reads the built-in temperatures changes no byte.
        check_case{{"-F"}, {}},
        check_case{{"-s0.0015,0.00023,1.2e-7", "-C"}, {}},
        check_case{{"-t0,50,100", "-r6000,450,190"},
                   {"coefficient A is not finite (", "coefficient B is not finite (", "coefficient C is not finite (",
                    "calibration point 1: temperature 0 K is at or below absolute zero", "temperature at count 1"}},
        check_case{{"-t-10,300,350", "-r6000,450,190"},
                   {"calibration point 1: temperature -10 K is at or below absolute zero"}, true},
        check_case{{"-r-5,450,190", "-t0,70,100", "-C"},
                   {"coefficient A", "coefficient B", "coefficient C",
                    "calibration point 1: resistance -5 ohm is not positive", "temperature at count 1"}}));

// Points 2 and 3 share a resistance but not a temperature: finite
// coefficients cannot bring both back, and the last bits of the solve (which
// differ with the C library's pow) decide whether they come out finite.
TEST(ChecksOnDegeneratePoints, SharedResistanceIsNeverSilent) {
    request s;
    ASSERT_EQ(testing::parse({"-r6000,450,450", "-t0,70,100", "-C"}, s), parse_accepted);
    int named = 0;
    for (const std::string& f : findings_of(s))
        for (const char* start : {"coefficient ", "calibration point 2 (450 ohm, 158.00 °F) comes back as ",
                                  "calibration point 3 (450 ohm, 212.00 °F) comes back as "})
            if (f.rfind(start, 0) == 0) ++named;
    EXPECT_GT(named, 0);
}

}  // namespace
}  // namespace thermtab

namespace thermtab {
namespace {

// Random sensors' tables, rows every 190/(n-1) K from -40 °C, each off by
// up to `noise` K; row `wrong` (when below n) `typo` K further.
void noisy_table(request& s, std::mt19937_64& random, int n, double noise, int wrong, double typo) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    double beta = 3000.0 + 1500.0 * unit(random), r25 = 1000.0 * std::pow(100.0, unit(random));
    s.sensor.measured = true;
    s.sensor.model = sensor_model::table;
    s.sensor.table_source = "t.csv";
    s.what = write_action{{}, false};
    for (int i = 0; i < n; ++i) {
        double t = 233.15 + 190.0 * i / (n - 1);
        double r = r25 * std::exp(beta * (1.0 / t - 1.0 / 298.15));
        s.sensor.table.push_back({t + noise * (2.0 * unit(random) - 1.0) + (i == wrong ? typo : 0.0), r});
        s.sensor.table_lines.push_back(i + 1);
    }
}

bool names_a_row(const request& s, int line) {
    for (const std::string& f : findings_of(s))
        if (f.find("t.csv:" + std::to_string(line) + ": ") != std::string::npos ||
            f.find(" line " + std::to_string(line) + " (") != std::string::npos)
            return true;
    return false;
}

// The rates the manual states, on fewer tables: rows off by up to 0.25 K
// are never taken for a typo, and a row 3 K off among them is found.
TEST(RowsTheRestDisagreesWith, FoundAtTheRatesTheManualStates) {
    std::mt19937_64 random(2026);
    int false_alarms = 0, found = 0, tries = 0;
    for (int n : {7, 12, 20, 34}) {
        for (int k = 0; k < 150; ++k) {
            request clean, typed;
            noisy_table(clean, random, n, 0.25, -1, 0.0);
            for (const std::string& f : findings_of(clean))
                if (f.find("t.csv") != std::string::npos) ++false_alarms;
            int wrong = static_cast<int>(random() % static_cast<unsigned>(n));
            noisy_table(typed, random, n, 0.25, wrong, k % 2 ? 3.0 : -3.0);
            found += names_a_row(typed, wrong + 1);
            ++tries;
        }
    }
    EXPECT_EQ(false_alarms, 0);
    EXPECT_GE(found, tries * 98 / 100) << found << " of " << tries;
}

}  // namespace
}  // namespace thermtab
