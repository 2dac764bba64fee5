// How far each count can be trusted, and which bias resistor to fit: the
// true temperatures that can produce a count when the sensor, the bias
// resistor and the converter are off by their tolerances, and a search of
// the standard resistor values for the bias that reads a range with the
// smallest error. Numbers only; the report words them.
#pragma once

#include <array>
#include <vector>

#include "request/request.h"
#include "sensor/thermistor.h"
#include "table/table_numbers.h"

namespace thermtab {

// Tolerances as fractions (1 % is 0.01): the sensor's resistance at 25 °C,
// its B value, the bias resistor.
struct tolerances {
    double r25 = 0.0, beta = 0.0, bias = 0.0;
};

// One count: its temperature (°F) on the curve, the coldest and hottest true
// temperature that can produce it, and the step to the next count. A side
// that is `open` has no bound: the sensor's tolerance reaches 100 % before
// the count stops being reachable (or the reading reaches past what the
// circuit can produce).
struct count_band {
    bool failure = false;  // a count the circuit cannot produce
    double temperature = 0.0, lowest = 0.0, highest = 0.0, step = 0.0;
    bool open_low = false, open_high = false;
};

// The resistance at `kelvin` on the curve of `c` (ln R by Newton's method
// from the beta-model start; exact to rounding where the curve rises).
double resistance_at(const coefficients& c, double kelvin);

// The curve's own B25/85: ln(R25 / R85) / (1/298.15 - 1/358.15).
double curve_beta(const coefficients& c);

// The sensor's combined tolerance at `kelvin`, as makers state it:
// r25 + beta * B * |1/T - 1/298.15|, B the curve's B25/85.
double sensor_tolerance(const tolerances& t, double b25_85, double kelvin);

// Where that tolerance reaches 100 % (kelvin): colder than `cold`, and hotter
// than `hot`; 0 where it never does on that side.
struct full_tolerance {
    double cold = 0.0, hot = 0.0;
};
full_tolerance where_tolerance_is_full(const tolerances& t, double b25_85);

// The band of every count 1..254: the interval of true temperatures around
// the count's own in which a sensor off by its tolerance (taken at its true
// temperature), read through a bias off by its tolerance, gives a reading
// within half a count of the count.
std::array<count_band, 256> tolerance_bands(const coefficients& c, const wiring& w, const table_curve& curve,
                                            const tolerances& t);

// A bias judged for reading LOW..HIGH (°F) with a sensor that sheds
// `dissipation` watts per kelvin. It qualifies (`holds`) when every
// temperature from the colder of LOW and -40 °F up to HIGH reads on counts
// 2..253, between two counts the circuit can produce. Its error is the largest, over the range, of half the step of the
// pair of counts around the temperature (at a count's own temperature the
// larger of its two pairs) plus the sensor's self-heating there; `at` is
// where that is largest, with its two parts (°F), and `power` the most the
// circuit puts into the sensor within the range (watts).
struct bias_judgement {
    double bias = 0.0;
    bool holds = false;
    // Whether every temperature of the range reads between two counts the
    // circuit can produce; where not, one that does not (°F), and nothing
    // below is worked out.
    bool bracketed = true;
    double unbracketed = 0.0;
    double cold_count = 0.0, hot_count = 0.0;  // what the range's colder end and HIGH read as (not rounded)
    double error = 0.0, at = 0.0, step_part = 0.0, heating_part = 0.0, power = 0.0;
};

bias_judgement judge_bias(const coefficients& c, const wiring& w, double low, double high, double dissipation);

// The standard E96 values from 100 ohm to 1 Mohm.
std::vector<double> e96_values();

// Errors within this of the best are a tie, which the smaller resistor takes.
constexpr double bias_tie_fahrenheit = 0.005;

// The `count` E96 values that qualify with the smallest error, best first;
// fewer when fewer qualify.
std::vector<bias_judgement> best_biases(const coefficients& c, const wiring& w, double low, double high,
                                        double dissipation, std::size_t count = 5);

}  // namespace thermtab
