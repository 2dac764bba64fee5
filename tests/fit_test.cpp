#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/points_file.h"
#include "command_line.h"
#include "thermistor/fit.h"
#include "thermistor/thermistor.h"

namespace thermtab {
namespace {

// EPCOS/TDK B57330V2103 (10 kOhm) R-T table, as carried in the Linux kernel's
// drivers/hwmon/ntc_thermistor.c: resistance at each temperature (°C), as
// published.
const char* const published_table =
    "temperature_c,resistance_ohm\n"
    "-40,190030\n-35,145360\n-30,112060\n-25,87041\n-20,68104\n-15,53665\n-10,42576\n-5,34001\n"
    "0,27326\n5,22096\n10,17973\n15,14703\n20,12090\n25,10000\n30,8311\n35,6941\n40,5825\n45,4911\n"
    "50,4158\n55,3536\n60,3019\n65,2588\n70,2227\n75,1924\n80,1668\n85,1451\n90,1266\n95,1108\n"
    "100,973\n105,857\n110,757\n115,671\n120,596\n125,531\n";

std::vector<calibration_point> published_points() {
    std::vector<table_row> rows;
    points_error error;
    EXPECT_TRUE(read_points(published_table, rows, error)) << error.what;
    std::vector<calibration_point> points;
    for (const table_row& r : rows) points.push_back({celsius_to_kelvin(r.temperature), r.resistance});
    return points;
}

// The largest temperature error, in kelvin, of coefficients over the table.
double largest_error(const run_settings& s, const std::vector<calibration_point>& points) {
    double largest = 0.0;
    for (const calibration_point& p : points)
        largest = std::max(largest, std::fabs(resistance_to_kelvin(s, p.resistance) - p.temperature));
    return largest;
}

TEST(Fit, BeatsEveryHandPickedTripleOfAPublishedTable) {
    std::vector<calibration_point> points = published_points();
    ASSERT_EQ(points.size(), 34u);
    run_settings fitted;
    coefficients c = fit_coefficients(points);
    fitted.A = c.A;
    fitted.B = c.B;
    fitted.C = c.C;
    double fit_error = largest_error(fitted, points);
    EXPECT_LT(fit_error, 0.1);  // the table is rounded to whole ohms
    // Rows as a tuner would pick them: the ends and the middle, a working
    // range, the cold half, three evenly spaced.
    const int triples[][3] = {{0, 13, 33}, {4, 13, 24}, {8, 18, 28}, {0, 8, 16}, {2, 16, 30}, {12, 20, 26}};
    for (const auto& t : triples) {
        run_settings s;
        for (int k = 0; k < 3; ++k) s.points[k] = points[t[k]];
        s.measured = true;
        solve_coefficients(s);
        EXPECT_LT(fit_error, largest_error(s, points)) << t[0] << "," << t[1] << "," << t[2];
    }
}

TEST(Fit, PointsOfKnownCoefficientsGiveThemBack) {
    run_settings truth;
    truth.A = 1.4e-3;
    truth.B = 2.37e-4;
    truth.C = 9.9e-8;
    std::vector<calibration_point> points;
    for (double r = 150.0; r < 300000.0; r *= 1.7) points.push_back({resistance_to_kelvin(truth, r), r});
    coefficients c = fit_coefficients(points);
    EXPECT_NEAR(c.A / truth.A, 1.0, 1e-9);
    EXPECT_NEAR(c.B / truth.B, 1.0, 1e-9);
    EXPECT_NEAR(c.C / truth.C, 1.0, 1e-7);
}

// Runs the parser on `args` with `input` as standard input and solves.
void parse_and_solve(std::vector<const char*> args, const std::string& input, run_settings& s) {
    s.input = std::tmpfile();
    std::fwrite(input.data(), 1, input.size(), s.input);
    std::rewind(s.input);
    ASSERT_EQ(testing::parse(args, s), parse_accepted);
    std::fclose(s.input);
    solve_coefficients(s);
}

TEST(Fit, ThreePointsAreTheExactSolveBitForBit) {
    run_settings from_table, from_lists;
    parse_and_solve({"--points", "-", "-C"}, "0,6000\n70,450\n100,190\n", from_table);
    parse_and_solve({"-t0,70,100", "-r6000,450,190", "-C"}, "", from_lists);
    EXPECT_EQ(from_table.model, sensor_model::points);
    EXPECT_EQ(from_table.A, from_lists.A);
    EXPECT_EQ(from_table.B, from_lists.B);
    EXPECT_EQ(from_table.C, from_lists.C);
    EXPECT_EQ(from_table.label, "");  // sensor data: the built-in label goes
}

TEST(Beta, CoefficientsWorkedOutByHand) {
    struct {
        std::vector<const char*> args;
        double A, B;  // 1/T0 - ln(R0)/beta and 1/beta, to 40 digits
        double t0;
    } cases[] = {
        // T0 defaults to 25 °C whatever the unit.
        {{"--beta", "3950,10000"}, 0.001022284694939724178629, 0.0002531645569620253164557, 298.15},
        {{"--beta=3950,10000", "-F"}, 0.001022284694939724178629, 0.0002531645569620253164557, 298.15},
        {{"--beta", "3435,4700,0", "-C"}, 0.001199473122259019019127, 0.0002911208151382823871907, 273.15},
        {{"--beta", "3435,4700,273.15"}, 0.001199473122259019019127, 0.0002911208151382823871907, 273.15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        run_settings s;
        parse_and_solve(c.args, "", s);
        EXPECT_NEAR(s.A, c.A, 1e-18);
        EXPECT_NEAR(s.B, c.B, 1e-19);
        EXPECT_EQ(s.C, 0.0);
        EXPECT_TRUE(s.measured);
        ASSERT_EQ(confirmation_points(s).size(), 1u);
        EXPECT_NEAR(confirmation_points(s)[0].temperature, c.t0, 1e-12);
        // The reference point comes back.
        EXPECT_NEAR(resistance_to_kelvin(s, confirmation_points(s)[0].resistance), c.t0, 1e-9);
    }
}

}  // namespace
}  // namespace thermtab
