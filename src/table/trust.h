// How far each count can be trusted, and which bias resistor to fit: the
// band of temperatures a count may stand for when the sensor, the bias
// resistor and the converter are off by their tolerances, and a search of
// the standard resistor values for the bias that reads a range best.
// Numbers only; the report words them.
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

// One count: its temperature (°F) on the curve, the lowest and highest it
// may stand for, and the step to the next count.
struct count_band {
    bool failure = false;  // a count the circuit cannot produce
    double temperature = 0.0, lowest = 0.0, highest = 0.0, step = 0.0;
};

// The resistance at `kelvin` on the curve of `c` (ln R by Newton's method
// from the beta-model start; exact to rounding where the curve rises).
double resistance_at(const coefficients& c, double kelvin);

// The curve's own B25/85: ln(R25 / R85) / (1/298.15 - 1/358.15).
double curve_beta(const coefficients& c);

// The band of every count 1..254. A count's reading is its resistance at
// the count and half a count either side, with the bias off by its
// tolerance; the sensor's resistance there is off by
// dR/R = r25 + beta * B * |1/T - 1/298.15| (T the count's temperature,
// B = curve_beta); each combination's temperature is worked out through the
// same curve, and the band is the lowest and highest of them.
std::array<count_band, 256> tolerance_bands(const coefficients& c, const wiring& w, const table_curve& curve,
                                            const tolerances& t);

// A bias judged for the range LOW..HIGH (°F): whether both lie strictly
// between the temperatures of the outermost counts the circuit produces,
// and the largest temperature step between adjacent counts that both lie in
// the range, at count `at` and the next.
struct bias_judgement {
    double bias = 0.0;
    bool holds = false;
    double worst_step = 0.0;
    int at = 0;
    double at_temperature = 0.0, next_temperature = 0.0;
};

bias_judgement judge_bias(const coefficients& c, const wiring& w, double low, double high);

// The standard E96 values from 100 ohm to 1 Mohm.
std::vector<double> e96_values();

// The `count` E96 values that hold the range with the smallest worst step,
// best first (a tie goes to the smaller resistor); fewer when fewer hold it.
std::vector<bias_judgement> best_biases(const coefficients& c, const wiring& w, double low, double high,
                                        std::size_t count = 5);

}  // namespace thermtab
