// Which sensor and which circuit explain rows that were measured: the
// largest temperature difference a sensor leaves over the rows, the pull-up
// that explains rows of volts or counts best and the pull-ups the rows allow,
// and what else could explain them (a constant offset, a resistance across
// the sensor). Numbers only; the report words them.
#pragma once

#include <string>
#include <vector>

#include "request/request.h"
#include "request/sensor_presets.h"
#include "sensor/thermistor.h"

namespace thermtab {

// What was measured, as the search reads it: each row's temperature, its
// ohms, volts or counts, and the interval of values its reading stands for
// (half a count, half the last printed digit of volts or ohms); the circuit
// volts and counts were measured on, its bias the pull-up given (or a start).
struct measured_rows {
    std::vector<double> kelvin, value, low, high;
    row_quantity quantity = row_quantity::ohms;
    wiring on;
    double full_scale = 255.0;  // counts: 2^bits - 1; volts: the ADC reference
};

measured_rows measured_rows_of(const request& r);

// A sensor's coefficients: a preset's (solved or fitted as --sensor does), a
// candidate's.
coefficients preset_coefficients(const sensor_preset& p);
coefficients candidate_coefficients(const sensor_candidate& c);

// The largest difference (°F) between the rows' temperatures and the
// sensor's at each row's resistance, read with `pull_up` as the bias, a
// resistance `parallel` across the sensor (0: none) and `offset` °F added to
// the sensor's; infinite where a row gives no resistance a sensor can have.
double largest_difference(const coefficients& c, const measured_rows& rows, double pull_up, double parallel = 0.0,
                          double offset = 0.0);

// The pull-up that explains rows of volts or counts best, and the range the
// rows allow: those whose largest difference exceeds the best's by no more
// than the rows' resolution (°F); where the best itself misses by more than
// that (`loose`, a lagging log), those within twice the best's difference.
struct pull_up_fit {
    double best = 0.0, difference = 0.0, low = 0.0, high = 0.0, resolution = 0.0;
    bool loose = false;
};
pull_up_fit fit_pull_up(const coefficients& c, const measured_rows& rows);

// The rows' resolution (°F) through the sensor at `pull_up`: the largest,
// over the rows, of half the temperatures the interval of a reading spans.
double resolution_of(const coefficients& c, const measured_rows& rows, double pull_up);

// What else may explain the rows, read with the pull-up `pull_up`: the
// constant offset (°F) that fits them best, and the resistance across the
// sensor that does, each with its largest difference.
struct other_causes {
    double offset = 0.0, offset_difference = 0.0;
    double parallel = 0.0, parallel_difference = 0.0;
};
other_causes other_causes_of(const coefficients& c, const measured_rows& rows, double pull_up);

// Rows measured both ways (ohms and the volts or counts read there): the
// pull-up each row implies on the circuit they were measured on (its band:
// the row's ranges, else half its last printed digit or half a count), and
// the pull-up most rows agree on. `together` is the band every row allows;
// where none is (`agree` false), `rest` is the band of the most rows that
// agree, and `disagreeing` the rows outside it.
struct implied_pull_ups {
    std::vector<value_band> rows;
    bool agree = false;
    value_band together{0.0, 0.0}, rest{0.0, 0.0};
    std::vector<std::size_t> disagreeing;
};
implied_pull_ups implied_pull_ups_of(const request& r);

}  // namespace thermtab
