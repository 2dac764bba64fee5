// How far each count can be trusted (--tolerance) and which bias to fit
// (--suggest-bias), against values worked by hand: a beta-model sensor
// (10 kOhm, B = 3500 K, C = 0) read through the stock divider, in long double.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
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

// The sensor's combined tolerance at `kelvin` by the makers' formula.
ld tolerance_at(ld kelvin, ld r25_off, ld beta_off) { return r25_off + beta_off * beta * std::fabs(1 / kelvin - 1 / t25); }
ld ohms_of(ld kelvin) { return r25 * std::exp(beta * (1 / kelvin - 1 / t25)); }

// The root of a falling function between `low` and `high` by halving.
template <class F>
ld falling_root(F f, ld low, ld high) {
    for (int i = 0; i < 200; ++i) {
        ld middle = (low + high) / 2;
        (f(middle) > 0 ? low : high) = middle;
    }
    return (low + high) / 2;
}

// The band of count `n`: the true temperatures whose resistance, off by the
// sensor's tolerance there, reaches the reading. The reading's highest
// resistance is half a count up with the bias high, its lowest half a count
// down with the bias low (the divider rises with both). Both edges by
// halving in kelvin, in long double.
void band_by_hand(int n, ld r25_off, ld beta_off, ld bias_off, ld& lowest, ld& highest) {
    ld nominal = kelvin_at(ohms_at(2490, n));
    ld high_reading = ohms_at(2490 * (1 + bias_off), n + 0.5L), low_reading = ohms_at(2490 * (1 - bias_off), n - 0.5L);
    ld cold = falling_root([&](ld k) { return std::log(ohms_of(k) * (1 - tolerance_at(k, r25_off, beta_off))) - std::log(high_reading); },
                           nominal - 150, nominal);
    ld hot = falling_root([&](ld k) { return std::log(ohms_of(k) * (1 + tolerance_at(k, r25_off, beta_off))) - std::log(low_reading); },
                          nominal, nominal + 150);
    lowest = cold * 9 / 5 - 459.67L;
    highest = hot * 9 / 5 - 459.67L;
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

TEST(Tolerance, TheSensorsPartIsTheMakersFormulaAtTheTrueTemperature) {
    // By hand: a sensor truly at T reads R(T) (1 +- dR/R), dR/R = 1 % + 1 % x
    // 3500 x |1/T - 1/298.15| taken at T. The true temperatures that read as
    // R(100 °C) are 1.34 °C below and 1.33 °C above it (the makers print
    // +-1.3); at 25 °C 0.25 °C either way (+-0.3 printed).
    for (auto [celsius, minus, plus] : {std::tuple{25.0L, 0.253L, 0.253L}, std::tuple{100.0L, 1.34L, 1.33L}}) {
        ld t = celsius + 273.15L, r = ohms_of(t);
        ld cold = falling_root([&](ld k) { return std::log(ohms_of(k) * (1 - tolerance_at(k, 0.01L, 0.01L)) / r); }, t - 20, t);
        ld hot = falling_root([&](ld k) { return std::log(ohms_of(k) * (1 + tolerance_at(k, 0.01L, 0.01L)) / r); }, t, t + 20);
        EXPECT_NEAR(static_cast<double>(t - cold), static_cast<double>(minus), 0.005);
        EXPECT_NEAR(static_cast<double>(hot - t), static_cast<double>(plus), 0.005);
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
        {"5%,10%,1%", 0.05L, 0.10L, 0.01L},   // wide, with the percent signs
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        parsed p = sensor({"--tolerance", c.option});
        const std::array<double, 3>& t = std::get<tolerance_action>(p.r.what).tolerances;
        auto bands = tolerance_bands(p.c, p.r.wired(), p.curve, {t[0], t[1], t[2]});
        for (int n : {20, 128, 170, 235}) {
            ld lowest, highest;
            band_by_hand(n, c.r25_off, c.beta_off, c.bias_off, lowest, highest);
            EXPECT_NEAR(bands[n].lowest, static_cast<double>(lowest), 1e-6) << n;
            EXPECT_NEAR(bands[n].highest, static_cast<double>(highest), 1e-6) << n;
            EXPECT_FALSE(bands[n].open_low || bands[n].open_high) << n;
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

// Where the combined tolerance reaches 100 % the band has no bound: with B
// off by 20 %, 1 % + 20 % x 3500 x (1/T - 1/298.15) = 1 at 1/T = 1/298.15 +
// 0.99/700, -82.18 °F. A sensor that cold may read as anything, so a count
// whose band reaches it is open below; the rest keep both bounds.
TEST(Tolerance, ASideWhereTheToleranceReachesAHundredPercentIsOpen) {
    ld full = 1 / (1 / t25 + 0.99L / 700);
    parsed p = sensor({"--tolerance", "1,20"});
    const std::array<double, 3>& t = std::get<tolerance_action>(p.r.what).tolerances;
    tolerances tol{t[0], t[1], t[2]};
    EXPECT_NEAR(where_tolerance_is_full(tol, curve_beta(p.c)).cold, static_cast<double>(full), 1e-6);
    auto bands = tolerance_bands(p.c, p.r.wired(), p.curve, tol);
    EXPECT_TRUE(bands[254].open_low);
    EXPECT_FALSE(bands[254].open_high);
    for (int n : {20, 128, 200}) {
        EXPECT_FALSE(bands[n].open_low || bands[n].open_high) << n;
        ld lowest, highest;
        band_by_hand(n, 0.01L, 0.2L, 0.0L, lowest, highest);
        EXPECT_NEAR(bands[n].lowest, static_cast<double>(lowest), 1e-6) << n;
        EXPECT_NEAR(bands[n].highest, static_cast<double>(highest), 1e-6) << n;
    }
    std::string text = tolerance_report(p.r, p.c, p.curve);
    EXPECT_NE(text.find("# colder than -82.18 °F the sensor's tolerance reaches 100 %"), std::string::npos) << text;
    EXPECT_NE(text.find("\n254 "), std::string::npos);
    EXPECT_NE(text.find(" open "), std::string::npos);
    EXPECT_NE(text.find("# open below: counts "), std::string::npos);
}

// 47 kOhm across the sensor on a 5100 ohm bias (+-5 %): an open sensor reads
// 255 x 47000 / 52100 = 230.04, inside count 230's window, so nothing colder
// is ruled out there. The hot side is bounded all the same: its reading is
// lowest half a count down on the lowest bias, 4845 ohm, and a sensor off by
// its tolerance reaches it up to about -60.69 °F (halved here by hand).
TEST(Tolerance, OnlyAnOpenSensorsCountLeavesTheColdSideOpen) {
    parsed p = sensor({"--tolerance", "1,1,5", "--parallel", "47000", "-b5100"});
    const std::array<double, 3>& t = std::get<tolerance_action>(p.r.what).tolerances;
    auto bands = tolerance_bands(p.c, p.r.wired(), p.curve, tolerances{t[0], t[1], t[2]});
    ld load = 4845 / (255 / 229.5L - 1), low_reading = 1 / (1 / load - 1 / 47000.0L);
    ld hot = falling_root([&](ld k) { return std::log(ohms_of(k) * (1 + tolerance_at(k, 0.01L, 0.01L))) - std::log(low_reading); },
                          150, 300);
    EXPECT_TRUE(bands[230].open_low);
    EXPECT_FALSE(bands[230].open_high);
    EXPECT_NEAR(bands[230].highest, static_cast<double>(hot * 9 / 5 - 459.67L), 1e-6);
    EXPECT_NEAR(bands[230].highest, -60.69, 0.005);
    EXPECT_TRUE(bands[231].failure);
}

// A bias judged by brute force on the beta sensor (B, R25) through the
// stock 5 V divider: every 0.01 °F of the range, half the step of the two
// counts around it plus the sensor's self-heating, 25 R / (R + bias)^2 over
// the dissipation constant (W/K), in °F. No value: the range from the colder
// of LOW and -40 °F to HIGH does not read on counts 2..253.
std::optional<ld> brute_error(ld b, ld r0, ld bias, ld low, ld high, ld dissipation) {
    auto ohms = [&](ld f) { return r0 * std::exp(b * (1 / ((f + 459.67L) * 5 / 9) - 1 / t25)); };
    auto count_of = [&](ld f) { return 255 * ohms(f) / (ohms(f) + bias); };
    auto fahrenheit_of_count = [&](ld n) { return 1 / (1 / t25 + std::log(ohms_at(bias, n) / r0) / b) * 9 / 5 - 459.67L; };
    for (ld end : {std::min(low, -40.0L), high})
        if (!(count_of(end) >= 1.5L && count_of(end) < 253.5L)) return std::nullopt;
    ld worst = 0;
    for (ld f = low; f <= high + 1e-9L; f += 0.01L) {
        ld n = std::floor(count_of(f));
        ld half = std::fabs(fahrenheit_of_count(n) - fahrenheit_of_count(n + 1)) / 2;
        ld r = ohms(f);
        ld heating = 25 * r / ((r + bias) * (r + bias)) / dissipation * 1.8L;
        worst = std::max(worst, half + heating);
    }
    return worst;
}

struct ranked_case {
    const char* name;
    std::vector<const char*> args;
    ld b, r0, low, high, dissipation;
};

TEST(SuggestBias, TheFiveBestAreTheBestOfABruteForceSearch) {
    EXPECT_EQ(e96_values(), e96_by_hand());
    const ranked_case cases[] = {
        {"B 3950, 20 to 30 °C", {"--beta", "3950,10000"}, 3950, 10000, 68, 86, 0.004L},
        {"B 3500, -40 to 100 °C", {"--beta", "3500,10000"}, 3500, 10000, -40, 212, 0.004L},
        {"B 3500, 0 to 120 °F, the step alone", {"--beta", "3500,10000"}, 3500, 10000, 0, 120, 100.0L},
    };
    for (const ranked_case& c : cases) {
        SCOPED_TRACE(c.name);
        request r;
        ASSERT_EQ(testing::parse(c.args, r), parse_accepted);
        coefficients k = solve_coefficients(r);
        std::vector<bias_judgement> best = best_biases(k, r.wired(), static_cast<double>(c.low),
                                                       static_cast<double>(c.high), static_cast<double>(c.dissipation));
        ASSERT_EQ(best.size(), 5u);
        ld fifth = 0;
        for (const bias_judgement& j : best) {
            std::optional<ld> brute = brute_error(c.b, c.r0, j.bias, c.low, c.high, c.dissipation);
            ASSERT_TRUE(brute) << j.bias;
            EXPECT_NEAR(j.error, static_cast<double>(*brute), 0.01) << j.bias;
            fifth = std::max(fifth, *brute);
        }
        // No value left out reads the range better.
        for (double bias : e96_by_hand()) {
            if (std::any_of(best.begin(), best.end(), [&](const bias_judgement& j) { return j.bias == bias; })) continue;
            std::optional<ld> brute = brute_error(c.b, c.r0, bias, c.low, c.high, c.dissipation);
            if (brute) {
                EXPECT_GE(static_cast<double>(*brute), static_cast<double>(fifth) - 0.01) << bias;
            }
        }
    }
}

TEST(SuggestBias, ARangeInsideOneCountIsNotScoredZero) {
    // 20 to 30 °C on a 10 kOhm, B 3950 sensor: the first choice reads them
    // several counts apart (255 R / (R + bias) by hand), not within one.
    request r;
    ASSERT_EQ(testing::parse({"--beta", "3950,10000"}, r), parse_accepted);
    std::vector<bias_judgement> best = best_biases(solve_coefficients(r), r.wired(), 68.0, 86.0, 0.004);
    ASSERT_FALSE(best.empty());
    auto count_at = [&](ld celsius) {
        ld ohms = 10000 * std::exp(3950 * (1 / (celsius + 273.15L) - 1 / t25));
        return 255 * ohms / (ohms + best[0].bias);
    };
    EXPECT_GE(static_cast<double>(count_at(20) - count_at(30)), 5.0) << best[0].bias;
    EXPECT_GT(best[0].error, 0.0);
}

TEST(SuggestBias, AColdStartStaysOffTheOpenSensorCount) {
    // GM's sensor is 100 kOhm at -40 °C (-40 °F) as published: on the stock
    // divider that reads count 255 x 100000 / (100000 + bias), which stays
    // below 253.5 only from a bias of 100000 x (255/253.5 - 1) = 591.7 ohm.
    request r;
    ASSERT_EQ(testing::parse({"--sensor", "gm"}, r), parse_accepted);
    std::vector<bias_judgement> best = best_biases(solve_coefficients(r), r.wired(), 104.0, 248.0, 0.004);
    ASSERT_FALSE(best.empty());
    for (const bias_judgement& j : best) {
        EXPECT_GE(j.bias, 591.7) << j.bias;
        EXPECT_LT(255.0 * 100000.0 / (100000.0 + j.bias), 253.5) << j.bias;
    }
}

}  // namespace
}  // namespace thermtab

namespace thermtab {
namespace {

// A sensor by its Steinhart-Hart coefficients through a circuit with a
// supply, a reference, a resistor across the sensor and one in series, by
// hand in long double: what a temperature reads as, what a count stands for,
// and the brute force of a bias over true brackets only, the two counts a
// reading lies between, both ones the circuit can produce.
struct hand_circuit {
    ld A, B, C;
    ld supply = 5, ref = 5, parallel = INFINITY, series = 0;

    ld kelvin_at(ld ohms) const {
        ld l = std::log(ohms);
        return 1 / (A + B * l + C * l * l * l);
    }
    ld ohms_at_kelvin(ld kelvin) const {  // Newton on ln R
        ld l = (1 / kelvin - A) / B;
        for (int i = 0; i < 100; ++i) l -= (A + B * l + C * l * l * l - 1 / kelvin) / (B + 3 * C * l * l);
        return std::exp(l);
    }
    ld sensed(ld ohms) const { return std::isinf(parallel) ? ohms : 1 / (1 / ohms + 1 / parallel); }
    ld node(ld ohms, ld bias) const {
        ld branch = sensed(ohms) + series;
        return supply * branch / (branch + bias);
    }
    ld count_of(ld ohms, ld bias) const { return 255 * node(ohms, bias) / ref; }
    // The sensor's ohms at count n; no value where no sensor gives it.
    std::optional<ld> ohms_at_count(ld n, ld bias) const {
        ld v = ref * n / 255;
        if (!(v < supply)) return std::nullopt;
        ld s = bias * v / (supply - v) - series;
        if (!(s > 0 && s < parallel)) return std::nullopt;
        return std::isinf(parallel) ? s : 1 / (1 / s - 1 / parallel);
    }
    // The largest error over LOW..HIGH (°F) every 0.01 °F; no value where
    // the range is off counts 2..253 or some temperature has no true bracket.
    std::optional<ld> brute_error(ld bias, ld low, ld high, ld dissipation) const {
        auto ohms = [&](ld f) { return ohms_at_kelvin((f + 459.67L) * 5 / 9); };
        for (ld end : {std::min(low, -40.0L), high}) {
            ld n = count_of(ohms(end), bias);
            if (!(n >= 1.5L && n < 253.5L)) return std::nullopt;
        }
        ld worst = 0;
        for (ld f = std::min(low, -40.0L); f <= high + 1e-9L; f += 0.01L) {
            ld r = ohms(f), n = std::floor(count_of(r, bias));
            std::optional<ld> a = ohms_at_count(n, bias), b = ohms_at_count(n + 1, bias);
            if (n < 1 || n + 1 > 254 || !a || !b) return std::nullopt;
            if (f < low) continue;
            ld half = std::fabs(kelvin_at(*a) - kelvin_at(*b)) * 1.8L / 2;
            ld v = node(r, bias) * sensed(r) / (sensed(r) + series);
            worst = std::max(worst, half + v * v / r / dissipation * 1.8L);
        }
        return worst;
    }
};

struct circuit_case {
    const char* name;
    std::vector<const char*> args;
    hand_circuit hand;
    ld low, high;                  // °F
    double first_bias, first_error;  // the issue's brute force, °F
};

// Circuits that cap the node (a supply below the reference, a resistor
// across the sensor) leave biases that put the whole range on one count, or
// past the last count they can produce: those never rank, and the best is the
// brute force's.
TEST(SuggestBias, OnlyTrueBracketsQualifyOnACircuitThatCapsTheNode) {
    const coefficients beta3950 = beta_coefficients(3950.0, 10000.0, 298.15);
    const circuit_case cases[] = {
        {"3.3 V supply, 5 V reference", {"--beta", "3950,10000", "--supply", "3.3", "--adc-ref", "5"},
         {beta3950.A, beta3950.B, beta3950.C, 3.3L, 5}, -40, -4, 154000, 0.207 * 1.8},
        {"10 kOhm across the sensor", {"--beta", "3950,10000", "--parallel", "10000"},
         {beta3950.A, beta3950.B, beta3950.C, 5, 5, 10000}, -40, -4, 10000, 3.67 * 1.8},
    };
    for (const circuit_case& c : cases) {
        SCOPED_TRACE(c.name);
        request r;
        ASSERT_EQ(testing::parse(c.args, r), parse_accepted);
        std::vector<bias_judgement> best =
            best_biases(solve_coefficients(r), r.wired(), static_cast<double>(c.low), static_cast<double>(c.high), 0.004);
        ASSERT_FALSE(best.empty());
        EXPECT_EQ(best[0].bias, c.first_bias);
        EXPECT_NEAR(best[0].error, c.first_error, 0.01 * 1.8);
        ld least = INFINITY;
        for (double bias : e96_by_hand())
            if (std::optional<ld> brute = c.hand.brute_error(bias, c.low, c.high, 0.004L)) least = std::min(least, *brute);
        for (const bias_judgement& j : best) {
            std::optional<ld> brute = c.hand.brute_error(j.bias, c.low, c.high, 0.004L);
            ASSERT_TRUE(brute) << j.bias;
            EXPECT_NEAR(j.error, static_cast<double>(*brute), 0.01) << j.bias;
        }
        EXPECT_NEAR(best[0].error, static_cast<double>(least), 0.01);
    }
}

TEST(SuggestBias, TheCurrentBiasIsJudgedOnItsTrueBracket) {
    // 220 ohm in series with the sensor: counts below 255 x 220 / 1220 = 46.0
    // cannot be produced, and no pair of them is a step of the range's.
    const coefficients k{0.00060744047987238496, 0.00030408841863875493, 3.1903427350640556e-8};
    hand_circuit hand{k.A, k.B, k.C, 5, 5, INFINITY, 220};
    wiring w;
    w.bias = 1000;
    w.circuit.series = 220.0;
    ld low = 305.0L * 1.8L - 459.67L, high = 393.1L * 1.8L - 459.67L;
    bias_judgement j = judge_bias(k, w, static_cast<double>(low), static_cast<double>(high), 0.016);
    std::optional<ld> brute = hand.brute_error(1000, low, high, 0.016L);
    ASSERT_TRUE(brute);
    EXPECT_TRUE(j.bracketed);
    EXPECT_NEAR(j.error, static_cast<double>(*brute), 0.01);
    EXPECT_NEAR(j.error / 1.8, 0.80, 0.01);
    // GM's sensor at 120-125 °C on 10 kOhm really is that coarse there.
    request r;
    ASSERT_EQ(testing::parse({"--sensor", "gm", "-b10000"}, r), parse_accepted);
    bias_judgement gm = judge_bias(solve_coefficients(r), r.wired(), 248.0, 257.0, 0.004);
    EXPECT_NEAR(gm.error / 1.8, 7.19, 0.005);
}

}  // namespace
}  // namespace thermtab
