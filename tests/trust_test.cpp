// How far each count can be trusted (--tolerance) and which bias to fit
// (--suggest-bias), against values worked by hand: a beta-model sensor
// (10 kOhm, B = 3500 K, C = 0) read through the stock divider, in long double.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "command_line.h"
#include "report/trust_report.h"
#include "table/trust.h"

namespace thermtab {
namespace {

using ld = long double;

constexpr ld t25 = 298.15L, beta = 3500.0L, r25 = 10000.0L;

// The beta curve by hand: temperature (kelvin) at a resistance, and back.
ld kelvin_at(ld ohms) { return 1 / (1 / t25 + std::log(ohms / r25) / beta); }
ld fahrenheit_at(ld ohms) { return kelvin_at(ohms) * 9 / 5 - 459.67L; }
// The stock divider at a (fractional) count.
ld ohms_at(ld bias, ld count) { return bias / (255 / count - 1); }

// The band of count `n` as the makers' formula and the circuit give it.
void band_by_hand(int n, ld r25_off, ld beta_off, ld bias_off, ld& lowest, ld& highest) {
    ld t = kelvin_at(ohms_at(2490, n));
    ld off = r25_off + beta_off * beta * std::fabs(1 / t - 1 / t25);
    lowest = highest = fahrenheit_at(ohms_at(2490, n));
    for (ld half : {-0.5L, 0.5L})
        for (ld b : {-bias_off, bias_off})
            for (ld s : {-off, off}) {
                ld f = fahrenheit_at(ohms_at(2490 * (1 + b), n + half) * (1 + s));
                lowest = std::min(lowest, f);
                highest = std::max(highest, f);
            }
}

struct parsed {
    request r;
    coefficients c;
    table_curve curve;
};

parsed sensor(std::vector<const char*> more = {}) {
    parsed p;
    std::vector<const char*> args = {"--beta", "3500,10000"};
    args.insert(args.end(), more.begin(), more.end());
    EXPECT_EQ(testing::parse(args, p.r), parse_accepted);
    p.c = solve_coefficients(p.r);
    p.curve = compute_curve(p.c, p.r.wired());
    return p;
}

TEST(Tolerance, TheSensorsPartIsTheMakersFormula) {
    // By hand: dR/R = 1 % + 1 % x 3500 x |1/T - 1/298.15|, the temperature
    // read at R (1 +- dR/R). At 25 °C that is 1 %: -0.2525/+0.2555 °C (the
    // +-0.25 of the issue); at 100 °C 3.359 %: -1.31/+1.36 °C (linearised
    // +-1.34; the makers print +-0.3 and +-1.3).
    for (auto [celsius, minus, plus] : {std::tuple{25.0L, 0.2525L, 0.2555L}, std::tuple{100.0L, 1.31L, 1.36L}}) {
        ld t = celsius + 273.15L;
        ld off = 0.01L + 0.01L * beta * std::fabs(1 / t - 1 / t25);
        ld r = r25 * std::exp(beta * (1 / t - 1 / t25));
        EXPECT_NEAR(static_cast<double>(t - kelvin_at(r * (1 + off))), static_cast<double>(minus), 0.005);
        EXPECT_NEAR(static_cast<double>(kelvin_at(r * (1 - off)) - t), static_cast<double>(plus), 0.005);
    }
    EXPECT_NEAR(curve_beta(sensor().c), 3500.0, 1e-6);
}

TEST(Tolerance, EveryCountsBandAsWorkedByHand) {
    const struct {
        const char* option;
        ld r25_off, beta_off, bias_off;
    } cases[] = {
        {"1,1", 0.01L, 0.01L, 0.0L},          // the sensor and half a count
        {"0,0", 0.0L, 0.0L, 0.0L},            // half a count alone
        {"0,0,1", 0.0L, 0.0L, 0.01L},         // the bias part, with half a count
        {"1,1,0.1", 0.01L, 0.01L, 0.001L},    // all three
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        parsed p = sensor({"--tolerance", c.option});
        const std::array<double, 3>& t = *p.r.tolerance;
        auto bands = tolerance_bands(p.c, p.r.wired(), p.curve, {t[0], t[1], t[2]});
        for (int n : {20, 128, 170, 235}) {
            ld lowest, highest;
            band_by_hand(n, c.r25_off, c.beta_off, c.bias_off, lowest, highest);
            EXPECT_NEAR(bands[n].lowest, static_cast<double>(lowest), 1e-6) << n;
            EXPECT_NEAR(bands[n].highest, static_cast<double>(highest), 1e-6) << n;
            EXPECT_NEAR(bands[n].temperature, static_cast<double>(fahrenheit_at(ohms_at(2490, n))), 1e-6) << n;
        }
        // Half a count alone is the temperatures at the counts' midpoints.
        if (c.r25_off == 0 && c.bias_off == 0) {
            EXPECT_NEAR(bands[128].lowest, static_cast<double>(fahrenheit_at(ohms_at(2490, 128.5L))), 1e-6);
            EXPECT_NEAR(bands[128].highest, static_cast<double>(fahrenheit_at(ohms_at(2490, 127.5L))), 1e-6);
        }
    }
}

TEST(Tolerance, TheReportsRowsArePlainNumbers) {
    parsed p = sensor({"--tolerance", "1,1"});
    std::istringstream in(tolerance_report(p.r, p.c, p.curve));
    int rows = 0, comments = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("#", 0) == 0) {
            ++comments;
            continue;
        }
        std::istringstream fields(line);
        int count = 0;
        double t, lowest, highest, step;
        ASSERT_TRUE(fields >> count >> t >> lowest >> highest >> step) << line;
        std::string rest;
        EXPECT_FALSE(fields >> rest) << line;
        EXPECT_EQ(count, ++rows);
        ld low, high;
        band_by_hand(count, 0.01L, 0.01L, 0.0L, low, high);
        EXPECT_NEAR(lowest, static_cast<double>(low), 0.0051) << line;
        EXPECT_NEAR(highest, static_cast<double>(high), 0.0051) << line;
        EXPECT_LE(lowest, t);
        EXPECT_GE(highest, t);
    }
    EXPECT_EQ(rows, 254);
    EXPECT_GE(comments, 10);
}

// The E96 series as every resistor catalogue prints it.
std::vector<double> e96_by_hand() {
    const char* decade =
        "100 102 105 107 110 113 115 118 121 124 127 130 133 137 140 143 147 150 154 158 162 165 169 174 178 182 187 "
        "191 196 200 205 210 215 221 226 232 237 243 249 255 261 267 274 280 287 294 301 309 316 324 332 340 348 357 "
        "365 374 383 392 402 412 422 432 442 453 464 475 487 499 511 523 536 549 562 576 590 604 619 634 649 665 681 "
        "698 715 732 750 768 787 806 825 845 866 887 909 931 953 976";
    std::vector<double> values;
    for (double scale : {1.0, 10.0, 100.0, 1000.0}) {
        std::istringstream in(decade);
        for (double m; in >> m;) values.push_back(m * scale);
    }
    values.push_back(1e6);
    return values;
}

TEST(SuggestBias, TheBestOfABruteForceSearch) {
    EXPECT_EQ(e96_values(), e96_by_hand());
    for (auto [low, high] : {std::pair{-40.0, 266.0}, std::pair{32.0, 250.0}, std::pair{0.0, 120.0}}) {
        SCOPED_TRACE(low);
        parsed p = sensor();
        // Every value: both ends strictly inside counts 1..254, the largest
        // step between neighbours that are both in the range.
        std::vector<std::pair<double, double>> held;  // step, bias
        for (double bias : e96_by_hand()) {
            wiring w{bias, {}};
            table_curve curve = compute_curve(p.c, w);
            double a = curve.fahrenheit[1], b = curve.fahrenheit[254];
            if (!(std::min(a, b) < low && high < std::max(a, b))) continue;
            double worst = 0.0;
            for (int n = 1; n < 254; ++n) {
                double t = curve.fahrenheit[n], u = curve.fahrenheit[n + 1];
                if (t >= low && t <= high && u >= low && u <= high) worst = std::max(worst, std::fabs(t - u));
            }
            held.push_back({worst, bias});
        }
        std::sort(held.begin(), held.end());  // ties: the smaller resistor first
        std::vector<bias_judgement> best = best_biases(p.c, p.r.wired(), low, high);
        ASSERT_EQ(best.size(), 5u);
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(best[i].bias, held[i].second) << i;
            EXPECT_EQ(best[i].worst_step, held[i].first) << i;
        }
    }
}

}  // namespace
}  // namespace thermtab
