#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "request/command_line.h"
#include "readers/points_file.h"
#include "command_line.h"
#include "sensor/fit.h"
#include "sensor/thermistor.h"

#include "points_text.h"

namespace thermtab {
namespace {

using testing::read_points;
using testing::table_row;
using testing::unit_named_by_header;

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
double largest_error(const coefficients& s, const std::vector<calibration_point>& points) {
    double largest = 0.0;
    for (const calibration_point& p : points)
        largest = std::max(largest, std::fabs(resistance_to_kelvin(s, p.resistance) - p.temperature));
    return largest;
}

TEST(Fit, BeatsEveryHandPickedTripleOfAPublishedTable) {
    std::vector<calibration_point> points = published_points();
    ASSERT_EQ(points.size(), 34u);
    double fit_error = largest_error(fit_coefficients(points), points);
    EXPECT_LT(fit_error, 0.1);  // the table is rounded to whole ohms
    // Rows as a tuner would pick them: the ends and the middle, a working
    // range, the cold half, three evenly spaced.
    const int triples[][3] = {{0, 13, 33}, {4, 13, 24}, {8, 18, 28}, {0, 8, 16}, {2, 16, 30}, {12, 20, 26}};
    for (const auto& t : triples) {
        request s;
        for (int k = 0; k < 3; ++k) s.sensor.points[k] = points[t[k]];
        s.sensor.measured = true;
        EXPECT_LT(fit_error, largest_error(solve_coefficients(s), points)) << t[0] << "," << t[1] << "," << t[2];
    }
}

TEST(Fit, PointsOfKnownCoefficientsGiveThemBack) {
    const coefficients truth{1.4e-3, 2.37e-4, 9.9e-8};
    std::vector<calibration_point> points;
    for (double r = 150.0; r < 300000.0; r *= 1.7) points.push_back({resistance_to_kelvin(truth, r), r});
    coefficients c = fit_coefficients(points);
    EXPECT_NEAR(c.A / truth.A, 1.0, 1e-9);
    EXPECT_NEAR(c.B / truth.B, 1.0, 1e-9);
    EXPECT_NEAR(c.C / truth.C, 1.0, 1e-7);
}

// Runs the parser on `args` with `input` as standard input and solves.
void parse_and_solve(std::vector<const char*> args, const std::string& input, request& s, coefficients& c) {
    std::FILE* in = std::tmpfile();
    std::fwrite(input.data(), 1, input.size(), in);
    std::rewind(in);
    ending said;
    int status = testing::parse(args, s, &said, in);
    std::fclose(in);
    ASSERT_EQ(status, parse_accepted) << said.err;
    c = solve_coefficients(s);
}

TEST(Fit, ThreePointsAreTheExactSolveBitForBit) {
    request from_table, from_lists;
    coefficients table, lists;
    parse_and_solve({"--points", "-", "-C"}, "0,6000\n70,450\n100,190\n", from_table, table);
    parse_and_solve({"-t0,70,100", "-r6000,450,190", "-C"}, "", from_lists, lists);
    EXPECT_EQ(from_table.sensor.model, sensor_model::points);
    EXPECT_EQ(table.A, lists.A);
    EXPECT_EQ(table.B, lists.B);
    EXPECT_EQ(table.C, lists.C);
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
        request s;
        coefficients solved;
        parse_and_solve(c.args, "", s, solved);
        EXPECT_NEAR(solved.A, c.A, 1e-18);
        EXPECT_NEAR(solved.B, c.B, 1e-19);
        EXPECT_EQ(solved.C, 0.0);
        EXPECT_TRUE(s.sensor.measured);
        ASSERT_EQ(confirmation_points(s).size(), 1u);
        EXPECT_NEAR(confirmation_points(s)[0].temperature, c.t0, 1e-12);
        // The reference point comes back.
        EXPECT_NEAR(resistance_to_kelvin(solved, confirmation_points(s)[0].resistance), c.t0, 1e-9);
    }
}

}  // namespace
}  // namespace thermtab

// ---- The fit against an independent minimax ----------------------------------

namespace thermtab {
namespace {

// The smallest largest temperature error over four rows, found apart from the
// program: error e is reachable exactly when some A, B, C put
// A + B L + C L^3 between 1/(T+e) and 1/(T-e) at each row. The four basis rows
// (1, L, L^3) have one vanishing combination mu, so the reachable values of
// the four sums are those v with mu . v = 0, and e is reachable exactly when
// 0 lies between the least and the most mu . v over the box. Bisection on e.
long double four_row_minimax(const calibration_point* rows[4]) {
    long double a[4][3];
    for (int k = 0; k < 4; ++k) {
        long double l = std::log(static_cast<long double>(rows[k]->resistance));
        a[k][0] = 1;
        a[k][1] = l;
        a[k][2] = l * l * l;
    }
    long double mu[4];
    for (int k = 0; k < 4; ++k) {
        const long double* r[3];
        for (int j = 0, q = 0; j < 4; ++j)
            if (j != k) r[q++] = a[j];
        long double det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                          r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                          r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
        mu[k] = k % 2 == 0 ? det : -det;
    }
    auto reachable = [&](long double e) {
        long double least = 0, most = 0;
        for (int k = 0; k < 4; ++k) {
            long double t = rows[k]->temperature;
            long double lo = mu[k] / (t + e), hi = mu[k] / (t - e);
            least += std::min(lo, hi);
            most += std::max(lo, hi);
        }
        return least <= 0 && 0 <= most;
    };
    long double low = 0, high = 1e9;
    for (int k = 0; k < 4; ++k) high = std::min<long double>(high, rows[k]->temperature);
    high *= 0.999L;
    if (!reachable(high)) return -1;  // no fit within the rows' own temperatures
    for (int i = 0; i < 72; ++i) {  // 2^-72 of a few hundred kelvin: past long double's digits
        long double mid = (low + high) / 2;
        (reachable(mid) ? high : low) = mid;
    }
    return high;
}

// Helly: all rows are within e of one curve exactly when every four are, so
// the minimax over the rows is the largest four-row minimax among `rows`.
long double minimax_over(const std::vector<calibration_point>& points, const std::vector<std::size_t>& rows) {
    long double largest = 0;
    std::size_t n = rows.size();
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            for (std::size_t k = j + 1; k < n; ++k)
                for (std::size_t m = k + 1; m < n; ++m) {
                    const calibration_point* four[4] = {&points[rows[i]], &points[rows[j]], &points[rows[k]],
                                                        &points[rows[m]]};
                    largest = std::max(largest, four_row_minimax(four));
                }
    return largest;
}

// A sensor's table as a test bench makes it: splitmix64 for the numbers (the
// same on every system), rows evenly spread over -40..150 °C with uniform
// temperature noise of up to `noise` kelvin, one row `outlier` kelvin off.
struct bench_table {
    std::uint64_t state;
    double next() {  // uniform in [0, 1)
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return static_cast<double>((z ^ (z >> 31)) >> 11) * 0x1p-53;
    }
    std::vector<calibration_point> make(int n, double noise, double outlier) {
        const double A = 1.129148e-3, B = 2.34125e-4, C = 8.76741e-8;  // a 10 kOhm NTC
        std::vector<calibration_point> points;
        int odd = outlier != 0.0 ? static_cast<int>(next() * n) : -1;
        for (int i = 0; i < n; ++i) {
            double t = 233.15 + 190.0 * i / (n - 1);
            // ln R where the curve gives t, by Newton's method.
            double l = (1.0 / t - A) / B;
            for (int k = 0; k < 50; ++k) l -= (A + B * l + C * l * l * l - 1.0 / t) / (B + 3.0 * C * l * l);
            double measured = t + noise * (2.0 * next() - 1.0) + (i == odd ? outlier : 0.0);
            points.push_back({measured, std::exp(l)});
        }
        return points;
    }
};

double fit_error(const std::vector<calibration_point>& points, const coefficients& c) {
    return largest_error(c, points);
}

// The best exact solve through three of the rows, by trying every triple.
double best_triple_error(const std::vector<calibration_point>& points) {
    double best = INFINITY;
    std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            for (std::size_t k = j + 1; k < n; ++k) {
                request s;
                s.sensor.points = {points[i], points[j], points[k]};
                s.sensor.measured = true;
                best = std::min(best, largest_error(solve_coefficients(s), points));
            }
    return best;
}

struct minimax_case {
    const char* name;
    int rows;
    double noise, outlier;
    std::uint64_t seed;
};

TEST(Fit, ReachesTheMinimaxOfRandomTables) {
    std::vector<minimax_case> cases = {
        // The two kinds of table the reweighting missed: 41 rows, 1-3 K noise.
        {"41 rows, 1 K", 41, 1.0, 0.0, 1},  {"41 rows, 3 K", 41, 3.0, 0.0, 2},
        {"41 rows, 2 K", 41, 2.0, 0.0, 3},  {"41 rows, outlier", 41, 1.0, 15.0, 4},
        {"7 rows", 7, 0.01, 0.0, 5},        {"7 rows, outlier", 7, 0.3, 10.0, 6},
        {"12 rows", 12, 3.0, 0.0, 7},       {"20 rows, 0.01 K", 20, 0.01, 0.0, 8},
        {"100 rows", 100, 0.5, 0.0, 9},     {"100 rows, outlier", 100, 0.1, 20.0, 10},
        {"500 rows", 500, 3.0, 0.0, 11},    {"500 rows, outlier", 500, 0.01, 15.0, 12},
    };
    for (std::uint64_t seed = 100; seed < 120; ++seed)
        cases.push_back({"random", 7 + static_cast<int>(seed % 35), 0.01 + (seed % 7) * 0.5, seed % 3 == 0 ? 12.0 : 0.0,
                         seed});
    for (const minimax_case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(c.seed));
        bench_table bench{c.seed};
        std::vector<calibration_point> points = bench.make(c.rows, c.noise, c.outlier);
        table_fit fit = fit_table(points);
        double error = fit_error(points, fit.c);
        EXPECT_NEAR(fit.largest, error, 1e-9);
        // Small tables: every four rows. Large ones: the four-row minima of
        // the rows the fit misses most are a lower bound that must meet it.
        std::vector<std::size_t> rows(points.size());
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = i;
        if (rows.size() > 45) {
            const coefficients& s = fit.c;
            std::sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
                return std::fabs(resistance_to_kelvin(s, points[a].resistance) - points[a].temperature) >
                       std::fabs(resistance_to_kelvin(s, points[b].resistance) - points[b].temperature);
            });
            rows.resize(10);
        }
        double minimax = static_cast<double>(minimax_over(points, rows));
        EXPECT_LE(error, std::max(minimax * (1.0 + 1e-6), minimax + 1e-6)) << "minimax " << minimax;
        EXPECT_GE(error, minimax * (1.0 - 1e-9));
        if (points.size() <= 60) {
            EXPECT_LE(error, best_triple_error(points));
        }
    }
}

TEST(Fit, PublishedTableAtItsMinimax) {
    std::vector<calibration_point> points = published_points();
    std::vector<std::size_t> rows(points.size());
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = i;
    double minimax = static_cast<double>(minimax_over(points, rows));
    double error = fit_error(points, fit_coefficients(points));
    EXPECT_LE(error, std::max(minimax * (1.0 + 1e-6), minimax + 1e-6));
    EXPECT_LE(error, best_triple_error(points));
}

}  // namespace
}  // namespace thermtab

namespace thermtab {
namespace {

// Two rows of one resistance 2 K apart: no curve comes nearer than 1 K to
// both, and a curve through their middle and the two other rows does.
TEST(Fit, RepeatedResistanceSplitsTheDifference) {
    std::vector<calibration_point> points = {{273.15, 10000.0}, {275.15, 10000.0}, {298.15, 5000.0}, {333.15, 2000.0}};
    table_fit fit = fit_table(points);
    EXPECT_NEAR(fit.largest, 1.0, 1e-9);
    EXPECT_EQ(fit.worst, 0u);  // the first of the rows that tie
}

}  // namespace
}  // namespace thermtab
