// Sensor presets and the circuit between the sensor and the ADC.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "command_line.h"
#include "number_text/number_text.h"
#include "request/command_line.h"
#include "checks/checks.h"
#include "table/table_numbers.h"
#include "request/sensor_presets.h"
#include "sensor/thermistor.h"

namespace thermtab {
namespace {

// The exact solve through three points by Cramer's rule in long double:
// 1/T = A + B L + C L^3 at each point.
void cramer(const preset_point (&p)[3], char unit, long double& A, long double& B, long double& C) {
    // Each row of m is [1, L, L^3] with L = ln R, and y holds 1/T in kelvin.
    long double m[3][3], y[3];
    for (int k = 0; k < 3; ++k) {
        // Any unit other than 'C' is taken as Fahrenheit.
        long double t = unit == 'C' ? p[k].temperature + 273.15L : (p[k].temperature + 459.67L) * 5 / 9;
        long double l = std::log(static_cast<long double>(p[k].resistance));
        m[k][0] = 1;
        m[k][1] = l;
        m[k][2] = l * l * l;
        y[k] = 1 / t;
    }
    // Cofactor expansion along the first row.
    auto det = [](long double a[3][3]) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    long double d = det(m), x[3];
    // Cramer's rule: replacing column j with y and dividing by det(m) gives x[j], so that A, B and
    // C are x[0], x[1] and x[2].
    for (int j = 0; j < 3; ++j) {
        long double mj[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) mj[r][c] = c == j ? y[r] : m[r][c];
        x[j] = det(mj) / d;
    }
    A = x[0];
    B = x[1];
    C = x[2];
}

TEST(Presets, ThreePointsAreTheExactSolveOfThePublishedPoints) {
    for (const sensor_preset& p : sensor_presets()) {
        if (p.points.size() != 3) continue;
        SCOPED_TRACE(std::string(p.id));
        request named;
        ASSERT_EQ(testing::parse({"--sensor", p.id.data()}, named), parse_accepted);
        coefficients s = solve_coefficients(named);
        preset_point points[3] = {p.points[0], p.points[1], p.points[2]};
        long double A, B, C;
        cramer(points, p.unit, A, B, C);
        // Agreement is relative, with a looser bound on C than on A and B.
        EXPECT_NEAR(s.A / static_cast<double>(A), 1.0, 1e-9);
        EXPECT_NEAR(s.B / static_cast<double>(B), 1.0, 1e-9);
        EXPECT_NEAR(s.C / static_cast<double>(C), 1.0, 1e-6);
        // And bit for bit the solve of the same points given with -t and -r.
        std::string t = "-t", r = "-r";
        for (const preset_point& q : p.points) {
            // The first value follows "-t" or "-r" directly, and later ones get a comma, as in
            // "-t-40,40,130".
            if (t.size() > 2) t += ',';
            if (r.size() > 2) r += ',';
            t += general_text(q.temperature);
            r += general_text(q.resistance);
        }
        // Makes "-C" or "-F" from the preset's unit letter.
        std::string unit = std::string("-") + p.unit;
        request hand;
        ASSERT_EQ(testing::parse({t.c_str(), r.c_str(), unit.c_str()}, hand), parse_accepted);
        coefficients by_hand = solve_coefficients(hand);
        // Exact equality requires general_text to give back each value the parser reads as the
        // same double.
        EXPECT_EQ(s.A, by_hand.A);
        EXPECT_EQ(s.B, by_hand.B);
        EXPECT_EQ(s.C, by_hand.C);
        // The label joins the description, the option and the source: "description (--sensor id;
        // source)".
        EXPECT_EQ(*named.label, std::string(p.description) + " (--sensor " + std::string(p.id) + "; " +
                                std::string(p.source) + ")");
    }
}

// Presets without exactly three points become table sensors with every point converted to kelvin
// by the preset's unit and kept exactly.
TEST(Presets, LongerTablesAreFittedOverEveryPoint) {
    int tables = 0;
    for (const sensor_preset& p : sensor_presets()) {
        if (p.points.size() == 3) continue;
        ++tables;
        SCOPED_TRACE(std::string(p.id));
        request s;
        ASSERT_EQ(testing::parse({"--sensor", p.id.data()}, s), parse_accepted);
        EXPECT_EQ(s.sensor.model, sensor_model::table);
        ASSERT_EQ(s.sensor.table.size(), p.points.size());
        for (std::size_t i = 0; i < p.points.size(); ++i) {
            double t = p.unit == 'C' ? celsius_to_kelvin(p.points[i].temperature)
                                     : fahrenheit_to_kelvin(p.points[i].temperature);
            EXPECT_EQ(s.sensor.table[i].temperature, t);
            EXPECT_EQ(s.sensor.table[i].resistance, p.points[i].resistance);
        }
    }
    EXPECT_EQ(tables, 2);  // BMW and Ford
}

TEST(Presets, NamesAreTakenInAnyCaseAndRefusedWithTheNearest) {
    request upper, lower;
    // Names match in any case and in the "--sensor=name" form. An unknown name gets close
    // suggestions, or none when nothing is near.
    ASSERT_EQ(testing::parse({"--sensor", "GM"}, upper), parse_accepted);
    ASSERT_EQ(testing::parse({"--sensor=gm"}, lower), parse_accepted);
    // The third gm point is 70 ohm at 130 °C.
    EXPECT_EQ(upper.sensor.points[2].resistance, 70.0);
    EXPECT_EQ(upper.label, lower.label);
    EXPECT_EQ(find_preset("Bosch-2K5")->id, "bosch-2k5");
    EXPECT_EQ(find_preset("gmm"), nullptr);
    EXPECT_EQ(nearest_presets("gmm"), (std::vector<std::string_view>{"gm"}));
    EXPECT_EQ(nearest_presets("bosch"), (std::vector<std::string_view>{"bosch-2k5"}));
    EXPECT_EQ(nearest_presets("xxxxxxxxxxxxxxx"), std::vector<std::string_view>{});
}

TEST(Presets, ListShowsEveryPresetOnAShortLineAndOneWhole) {
    std::string list = preset_list();
    std::size_t lines = 0, start = 0;
    // Counts only lines ending in '\n', one per preset, each under 100 characters.
    for (std::size_t end; (end = list.find('\n', start)) != std::string::npos; start = end + 1) {
        ++lines;
        EXPECT_LT(end - start, 100u) << list.substr(start, end - start);
    }
    EXPECT_EQ(lines, sensor_presets().size());
    // The id is padded to a fixed column on the short line.
    EXPECT_EQ(list.substr(0, list.find('\n') + 1),
              "gm         GM coolant/air temperature sensor (two-wire NTC, about 3.5 kOhm at 20 C)\n");
    for (const sensor_preset& p : sensor_presets()) {
        std::string whole = preset_text(p);
        // The whole text starts with the id, two spaces and the description, and carries a
        // "source:" line of its own.
        EXPECT_EQ(whole.substr(0, p.id.size() + 2 + p.description.size()),
                  std::string(p.id) + "  " + std::string(p.description)) << p.id;
        EXPECT_NE(whole.find("\nsource: " + std::string(p.source) + "\n"), std::string::npos) << p.id;
    }
    EXPECT_EQ(preset_text(*find_preset("gm")),
              "gm  GM coolant/air temperature sensor (two-wire NTC, about 3.5 kOhm at 20 C)\n"
              "points (°C, ohm): -40:100000 40:1459 130:70\n"
              "source: rusefi/rusefi firmware/controllers/sensors/thermistors.cpp, setGmCltSensor(): "
              "{-40, 40, 130, 100000, 1459, 70}\n");
}

// What --help says of the built-in sensor against --sensor gm, worked out
// again in long double from the published points and the built-in
// coefficients.
TEST(Presets, TheBuiltInSensorAndGmPartAsHelpSays) {
    const preset_point gm[3] = {{-40, 100000}, {40, 1459}, {130, 70}};
    long double A, B, C;
    cramer(gm, 'C', A, B, C);
    // Steinhart-Hart through the given coefficients, then kelvin to Fahrenheit.
    auto fahrenheit = [](long double a, long double b, long double c, long double ohms) {
        long double l = std::log(ohms);
        return (1 / (a + b * l + c * l * l * l) - 273.15L) * 9 / 5 + 32;
    };
    const long double bA = 0.00149031826L, bB = 0.00022745952L, bC = 1.1639e-07L;
    long double below = 0, at_212 = 0;
    // Sweeps ln R from 10 to 200000 ohm in steps of 1e-4, about 99,000 samples.
    for (long double l = std::log(10.0L); l < std::log(200000.0L); l += 1e-4L) {
        long double ohms = std::exp(l);
        long double built_in = fahrenheit(bA, bB, bC, ohms), gm_f = fahrenheit(A, B, C, ohms);
        // Worst disagreement of the two curves while the built-in reads -40 to 110 F.
        if (built_in >= -40 && built_in <= 110) below = std::max(below, std::fabs(built_in - gm_f));
        // Keeps the gap at the last sample within 0.01 F of 212 F.
        if (std::fabs(built_in - 212) < 0.01L) at_212 = built_in - gm_f;
    }
    EXPECT_LT(below, 0.3L);
    EXPECT_NEAR(static_cast<double>(at_212), 2.4, 0.05);
    EXPECT_NEAR(static_cast<double>(fahrenheit(bA, bB, bC, 177)), 211.0, 0.05);
    EXPECT_NEAR(static_cast<double>(fahrenheit(A, B, C, 177)), 208.6, 0.05);
    EXPECT_NEAR(static_cast<double>(fahrenheit(A, B, C, 70)), 266.0, 0.05);  // its hottest point, 130 C
    // The help text must quote the same figures checked above.
    std::string help = long_options_help();
    EXPECT_NE(help.find("at\n  177 ohm the built-in reads 211.0 F, --sensor gm 208.6 F (2.4 F apart at\n  212 F)"),
              std::string::npos);
}

// ---- The circuit -------------------------------------------------------------

// The sensor resistance worked out from currents, apart from the program: the
// pin at ref n / 255, the node at pin (top + bottom) / bottom, the bias
// current (supply - node) / bias, less the divider chain's node / (top +
// bottom), flows through series + (sensor || parallel).
long double by_currents(long double bias, long double supply, long double ref, long double top, long double bottom,
                        long double series, long double parallel, int n) {
    long double pin = ref * n / 255;
    // A top of zero means no divider, so the node is the pin itself.
    long double node = top > 0 ? pin * (top + bottom) / bottom : pin;
    long double current = (supply - node) / bias - (top > 0 ? node / (top + bottom) : 0);
    long double branch = node / current - series;  // the sensor with the parallel resistor across it
    // Removes the parallel resistor by subtracting its conductance. A parallel of zero means none.
    return parallel > 0 ? 1 / (1 / branch - 1 / parallel) : branch;
}

struct circuit_case {
    // args sets the circuit that the other fields describe for by_currents. Zero stands for an
    // absent part, and an ungiven supply or reference is 5 V.
    std::vector<const char*> args;
    long double supply, ref, top, bottom, series, parallel;
};

TEST(Circuit, ResistanceAsTheCurrentsGiveIt) {
    const circuit_case cases[] = {
        {{"--adc-ref", "3.3"}, 3.3, 3.3, 0, 0, 0, 0},
        {{"--supply", "5", "--adc-ref", "3.3"}, 5, 3.3, 0, 0, 0, 0},
        {{"--supply", "5", "--adc-ref", "3.3", "--divider", "10000,20000"}, 5, 3.3, 10000, 20000, 0, 0},
        {{"--parallel", "10000", "--series", "100"}, 5, 5, 0, 0, 100, 10000},
        {{"--supply", "12", "--divider", "4700,2200", "--parallel", "1000", "-b", "1000"}, 12, 5, 4700, 2200, 0, 1000},
    };
    for (const circuit_case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        request s;
        ASSERT_EQ(testing::parse(c.args, s), parse_accepted);
        // Counts 1, 128 and 254 span the usable range.
        for (int n : {1, 128, 254}) {
            long double expected = by_currents(s.bias, c.supply, c.ref, c.top, c.bottom, c.series, c.parallel, n);
            double r = adc_to_resistance(s.wired(), n);
            // Where the currents give no positive, finite resistance, the program must call that
            // reading impossible.
            if (expected > 0 && std::isfinite(static_cast<double>(expected))) {
                EXPECT_NEAR(r / static_cast<double>(expected), 1.0, 1e-12) << n;
                EXPECT_TRUE(producible(s.wired(), r)) << n;
            } else {
                EXPECT_FALSE(producible(s.wired(), r)) << n;
            }
        }
    }
}

TEST(Circuit, WorkedByHand) {
    // 3.3 V on both sides is the stock divider: 2490 x 128 / 127.
    request same;
    ASSERT_EQ(testing::parse({"--supply", "3.3", "--adc-ref", "3.3"}, same), parse_accepted);
    // With equal supply and reference, count 128 gives 2490 / (255/128 - 1) = 2490 × 128 / 127,
    // about 2509.6 ohm.
    EXPECT_NEAR(adc_to_resistance(same.wired(), 128), 2490.0 * 128 / 127, 1e-9);
    // 5 V pull-up into a 3.3 V converter: count 128 is 3.3 x 128 / 255 V =
    // 422.4/255 V on the sensor, 852.6/255 V on the bias.
    request pull_up;
    ASSERT_EQ(testing::parse({"--supply", "5", "--adc-ref", "3.3", "-b", "1000"}, pull_up), parse_accepted);
    // The current is 852.6 / 255 / 1000 A, so R = 422.4 / 852.6 × 1000, about 495.4 ohm.
    EXPECT_NEAR(adc_to_resistance(pull_up.wired(), 128), 1000.0 * 422.4 / 852.6, 1e-9);
    // 100 ohm in series with a sensor that reads 2590 ohm as a whole: 2490.
    request series;
    ASSERT_EQ(testing::parse({"--series", "100", "-b", "2590"}, series), parse_accepted);
    // The series resistor is subtracted from what the divider alone would give.
    EXPECT_NEAR(adc_to_resistance(series.wired(), 128), 2590.0 * 128 / 127 - 100, 1e-9);
}

TEST(Circuit, NoneGivenIsTheStockFormulaBitForBit) {
    request s;
    // With no circuit options, the general path must reduce to the same floating operations as the
    // stock formula.
    for (int n = 1; n <= 254; ++n) EXPECT_EQ(adc_to_resistance(s.wired(), n), 2490.0 / (255.0 / n - 1.0)) << n;
}

TEST(Circuit, CountsItCannotProduceAreFailures) {
    // The 30 kOhm divider chain loads the node: at most 5 x 30000 / 32490 V
    // reaches it, 3.0779 V the pin, count 237.8: counts 238..254 cannot occur.
    request s;
    ASSERT_EQ(testing::parse({"--supply", "5", "--adc-ref", "3.3", "--divider", "10000,20000"}, s), parse_accepted);
    coefficients c = solve_coefficients(s);
    table_curve curve = compute_curve(c, s.wired());
    // Count 0 and every count from 238 up, 255 included, are failures.
    for (int n = 0; n <= 255; ++n) EXPECT_EQ(curve.failure[n], n == 0 || n >= 238) << n;
    std::vector<std::string> notes = table_notes(curve, true);
    ASSERT_GE(notes.size(), 1u);
    // The note counts only 238 to 254, because counts 0 and 255 are failures in every case.
    EXPECT_EQ(notes[0], "17 counts (238–254) cannot come from this circuit: they are sensor failures in the tables");
    // The usable part of the curve raises no further warnings.
    EXPECT_EQ(check_settings(s, c, curve), std::vector<std::string>{});  // the rest of the curve is sound
}

TEST(Circuit, RefusedValues) {
    const struct {
        std::vector<const char*> args;
    } cases[] = {
        {{"--supply", "0"}}, {{"--adc-ref", "-3.3"}}, {{"--adc-ref", "x"}}, {{"--divider", "10000"}},
        {{"--divider", "10000,0"}}, {{"--parallel", "0"}}, {{"--series", "-1"}}, {{"--supply", "1e999"}},
        {{"--sensor", "gm", "-r1,2,3"}}, {{"--sensor", "gm", "--points", "-"}}, {{"--sensor", "nosuch"}},
        {{"--sensor", "ford", "-C"}},
    };
    // Each case is rejected: a zero or negative value, text, a divider with one value or a zero
    // part, an overflowing number, points added to a preset, an unknown preset, or a unit flag
    // given with a table preset.
    for (const auto& c : cases) {
        request s;
        EXPECT_EQ(testing::parse(c.args, s), exit_rejected) << c.args[0] << " " << c.args[1];
    }
}

}  // namespace
}  // namespace thermtab
