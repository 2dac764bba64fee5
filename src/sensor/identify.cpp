/*
 * Works out which circuit values explain a table of measured rows, given a candidate sensor's
 * coefficients. measured_rows_of turns a request into temperatures, readings and a reading band
 * per row. largest_difference and resolution_of score a trial pull-up, parallel resistance or
 * offset against those rows. fit_pull_up, other_causes_of and implied_pull_ups_of search for the
 * values that fit best. The searches run in ln of the resistance over wide ranges. Impossible
 * trials score infinite so that the minimisers pass over them.
 */
#include "sensor/identify.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "circuit/circuit.h"
#include "sensor/fit.h"
#include "sensor/sensor_step.h"

namespace thermtab {

namespace {

constexpr double infinite = std::numeric_limits<double>::infinity();

// The decimals a value was most likely written with: the fewest that give it
// back (4.4 has one, 2490 none).
int decimals_of(double v) {
    // Tries 0 to 6 decimals in turn. For 4.4, zero decimals gives 4, which is off by 0.4, and one
    // decimal gives 4.4 back, so the answer is 1. A value needing more than six decimals gets 6.
    for (int d = 0; d <= 6; ++d) {
        double scale = std::pow(10.0, d);
        if (std::fabs(std::round(v * scale) / scale - v) <= 1e-9 * std::max(1.0, std::fabs(v))) return d;
    }
    return 6;
}

// The sensor's resistance behind row `i` read with `pull_up` and a resistance
// `parallel` across the sensor (0: none); not finite and positive where the
// row cannot be.
double ohms_of(const measured_rows& rows, double value, double pull_up, double parallel) {
    double ohms = value;
    if (rows.quantity != row_quantity::ohms) {
        wiring w = rows.on;
        w.bias = pull_up;
        // The row's own wiring with only the bias swapped for the trial pull-up, read at the rows'
        // full scale.
        ohms = adc_to_resistance(w, value, rows.full_scale);
    }
    // Removes a resistance in parallel from the reading. A reading of 900 with 9000 across gives
    // 1/(1/900 - 1/9000) = 1000. A reading at or above the parallel value gives a non-positive or
    // infinite result, which callers treat as impossible.
    if (parallel > 0.0) ohms = 1.0 / (1.0 / ohms - 1.0 / parallel);
    return ohms;
}

// The least of a function that is one valley in ln x over [low, high]: a
// scan, then golden sections around the least point found.
template <class F>
double least_in_log(F f, double low, double high, int points = 241) {
    double a = std::log(low), b = std::log(high);
    int best = 0;
    double least = infinite;
    // Over 10 ohm to 10 Mohm, 241 points give 40 per decade, a factor of about 1.06 between
    // neighbours.
    for (int k = 0; k < points; ++k) {
        double v = f(std::exp(a + (b - a) * k / (points - 1)));
        if (v < least) {
            least = v;
            best = k;
        }
    }
    // The golden-section bracket spans one grid step either side of the best grid point, clamped
    // to the ends.
    double lo = a + (b - a) * std::max(best - 1, 0) / (points - 1);
    double hi = a + (b - a) * std::min(best + 1, points - 1) / (points - 1);
    const double g = 0.6180339887498949;
    // Each step keeps 0.618 of the bracket, so 80 steps shrink it by about 2e-17, down to
    // rounding.
    for (int step = 0; step < 80; ++step) {
        double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
        if (f(std::exp(x1)) <= f(std::exp(x2)))
            hi = x2;
        else
            lo = x1;
    }
    double x = std::exp((lo + hi) / 2.0);
    // When refinement ends above the grid minimum, as on a function with more than one valley, the
    // best grid point is kept.
    return f(x) <= least ? x : std::exp(a + (b - a) * best / (points - 1));
}

// Where f first rises above `limit` going from `inside` toward `outside`
// (in ln x): the last x within it; `outside` when f stays within.
template <class F>
double edge_in_log(F f, double inside, double outside, double limit) {
    double a = std::log(inside), b = std::log(outside);
    const int steps = 200;
    // Two hundred equal steps in ln from inside toward outside, which may lie below or above it.
    // The first step past the limit is bisected 60 times, and the end still within the limit is
    // returned.
    for (int k = 1; k <= steps; ++k) {
        double x = a + (b - a) * k / steps;
        if (f(std::exp(x)) > limit) {
            double in = a + (b - a) * (k - 1) / steps, out = x;
            for (int i = 0; i < 60; ++i) {
                double m = (in + out) / 2.0;
                (f(std::exp(m)) > limit ? out : in) = m;
            }
            return std::exp(in);
        }
    }
    return outside;
}

// The pull-up search range, 10 ohm to 10 Mohm.
constexpr double lowest_pull_up = 10.0, highest_pull_up = 10e6;

}  // namespace

// A single reading's band: half its last printed digit either side (half a
// count for counts).
value_band reading_band(double v, row_quantity q) {
    // For example, 2490 gives ±0.5, 4.4 gives ±0.05, and counts always give ±0.5.
    double half = q == row_quantity::counts ? 0.5 : 0.5 * std::pow(10.0, -decimals_of(v));
    return {v - half, v + half};
}

measured_rows measured_rows_of(const request& r) {
    measured_rows rows;
    std::span<const calibration_point> points = confirmation_points(r);
    rows.quantity = r.sensor.quantity;
    bool log_counts = !r.sensor.group_rows.empty();
    // A log of ohms, grouped by this board's counts, is still ohms: the
    // pull-up had no part in it.
    if (log_counts && r.sensor.logged == row_quantity::ohms) rows.quantity = row_quantity::ohms;
    // Rows grouped by counts, or rows with no wiring of their own, are read through the run's
    // wiring.
    rows.on = log_counts || !r.sensor.measured_wiring ? r.wired() : *r.sensor.measured_wiring;
    // Volts are read against the ADC reference, defaulting to 5. Grouped logs use 255 counts.
    // Other rows use 2^bits - 1, so 10 bits gives 1023.
    rows.full_scale = r.sensor.quantity == row_quantity::volts ? rows.on.circuit.adc_ref.value_or(5.0)
                      : log_counts                       ? 255.0
                                                         : std::ldexp(1.0, r.sensor.measured_bits) - 1.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // For rows that are not ohms, table_values must have an entry for every point.
        double v = rows.quantity == row_quantity::ohms ? points[i].resistance : r.sensor.table_values[i];
        // A given band counts only when low < high; a zero-width or reversed band falls back to
        // the reading's printed precision.
        bool ranged = i < r.sensor.table_bands.size() && r.sensor.table_bands[i].low < r.sensor.table_bands[i].high;
        value_band band = ranged ? r.sensor.table_bands[i] : reading_band(v, rows.quantity);
        rows.kelvin.push_back(points[i].temperature);
        rows.value.push_back(v);
        rows.low.push_back(band.low);
        rows.high.push_back(band.high);
    }
    return rows;
}

implied_pull_ups implied_pull_ups_of(const request& r) {
    implied_pull_ups implied;
    std::span<const calibration_point> points = confirmation_points(r);
    wiring on = r.sensor.measured_wiring ? *r.sensor.measured_wiring : r.wired();
    double full = r.sensor.second_quantity == row_quantity::volts ? on.circuit.adc_ref.value_or(5.0)
                                                           : std::ldexp(1.0, r.sensor.measured_bits) - 1.0;
    // The pull-up at which a sensor of `ohms` reads `reading`: the reading
    // falls as the pull-up rises.
    auto pull_up_at = [&](double ohms, double reading) {
        // Bisects ln(pull-up) between 1e-3 and 1e12 ohm. When the computed reading is above the
        // target, the pull-up is too low, so the low end moves up.
        double low = std::log(1e-3), high = std::log(1e12);
        for (int i = 0; i < 200; ++i) {
            double middle = (low + high) / 2.0;
            wiring w = on;
            w.bias = std::exp(middle);
            (resistance_to_adc(w, ohms, full) > reading ? low : high) = middle;
        }
        return std::exp((low + high) / 2.0);
    };
    for (std::size_t i = 0; i < points.size() && i < r.sensor.second_values.size(); ++i) {
        value_band ohms = i < r.sensor.table_bands.size() && r.sensor.table_bands[i].low < r.sensor.table_bands[i].high
                              ? r.sensor.table_bands[i]
                              : reading_band(points[i].resistance, row_quantity::ohms);
        value_band read = r.sensor.second_values[i].low < r.sensor.second_values[i].high
                              ? r.sensor.second_values[i]
                              : reading_band(r.sensor.second_values[i].low, r.sensor.second_quantity);
        // The smallest resistance with the highest reading gives the lowest pull-up the row
        // allows; the largest resistance with the lowest reading gives the highest.
        implied.rows.push_back({pull_up_at(ohms.low, read.high), pull_up_at(ohms.high, read.low)});
    }
    if (implied.rows.empty()) return implied;
    // The pull-up the most bands hold: a sweep over their ends.
    std::vector<std::pair<double, int>> ends;
    for (const value_band& b : implied.rows) {
        // The sort orders equal values by the second member, so -1 comes first and bands that only
        // touch still count as overlapping.
        ends.push_back({b.low, -1});  // opens before any close at the same value
        ends.push_back({b.high, +1});
    }
    std::sort(ends.begin(), ends.end());
    int open = 0, most = 0;
    double at = 0.0;
    // Subtracting the tag adds one at each low end. `at` is the first low end where the count
    // peaks. For bands [1,3], [2,5] and [4,6], the count reaches 2 at 2, and that is kept because
    // the later 2 is not larger.
    for (std::size_t k = 0; k < ends.size(); ++k) {
        open -= ends[k].second;
        if (open > most) {
            most = open;
            at = ends[k].first;
        }
    }
    implied.rest = {0.0, INFINITY};
    // `rest` is the intersection of the bands holding `at`, so it contains `at`. Every other row
    // is listed as disagreeing.
    for (std::size_t i = 0; i < implied.rows.size(); ++i) {
        const value_band& b = implied.rows[i];
        if (b.low <= at && at <= b.high) {
            implied.rest.low = std::max(implied.rest.low, b.low);
            implied.rest.high = std::min(implied.rest.high, b.high);
        } else {
            implied.disagreeing.push_back(i);
        }
    }
    implied.agree = implied.disagreeing.empty();
    if (implied.agree) implied.together = implied.rest;
    return implied;
}

// A preset goes through the same solver as a user's table, built from its points.
coefficients preset_coefficients(const sensor_preset& p) {
    request r;
    r.sensor = preset_rows(p);
    return solve_coefficients(r);
}

coefficients candidate_coefficients(const sensor_candidate& c) {
    switch (c.how) {
    // c.preset must name an existing preset, because the lookup result is dereferenced directly.
    case sensor_candidate::kind::preset: return preset_coefficients(*find_preset(c.preset));
    case sensor_candidate::kind::beta: return beta_coefficients(c.beta, c.r0, c.t0);
    case sensor_candidate::kind::coefficients: break;
    }
    return {c.A, c.B, c.C};
}

double largest_difference(const coefficients& c, const measured_rows& rows, double pull_up, double parallel,
                          double offset) {
    double largest = 0.0;
    for (std::size_t i = 0; i < rows.value.size(); ++i) {
        double ohms = ohms_of(rows, rows.value[i], pull_up, parallel);
        // A single row that cannot have a positive, finite resistance makes the whole trial
        // infinite.
        if (!(std::isfinite(ohms) && ohms > 0.0)) return infinite;
        // The offset is added to the coefficients' temperature before it is compared with the
        // row's.
        double d = std::fabs(resistance_to_fahrenheit(c, ohms) + offset - kelvin_to_fahrenheit(rows.kelvin[i]));
        if (!(d <= largest)) largest = d;  // NaN makes it NaN
    }
    return std::isnan(largest) ? infinite : largest;
}

double resolution_of(const coefficients& c, const measured_rows& rows, double pull_up) {
    double most = 0.0;
    for (std::size_t i = 0; i < rows.value.size(); ++i) {
        // Both ends of the row's reading band are converted to a temperature; half their span is
        // the temperature that row's rounding alone can hide. Rows with an impossible end are
        // skipped, and the result is 0 when none remain.
        double a = ohms_of(rows, rows.low[i], pull_up, 0.0), b = ohms_of(rows, rows.high[i], pull_up, 0.0);
        if (!(std::isfinite(a) && a > 0.0 && std::isfinite(b) && b > 0.0)) continue;
        most = std::max(most, std::fabs(resistance_to_fahrenheit(c, a) - resistance_to_fahrenheit(c, b)) / 2.0);
    }
    return most;
}

pull_up_fit fit_pull_up(const coefficients& c, const measured_rows& rows) {
    auto difference = [&](double pull_up) { return largest_difference(c, rows, pull_up); };
    pull_up_fit fit;
    fit.best = least_in_log(difference, lowest_pull_up, highest_pull_up);
    fit.difference = difference(fit.best);
    fit.resolution = resolution_of(c, rows, fit.best);
    // The fit is loose when the best difference is more than reading rounding explains. The
    // accepted range is then up to twice that difference; otherwise it is the difference plus the
    // resolution.
    fit.loose = fit.difference > fit.resolution;
    double limit = fit.loose ? 2.0 * fit.difference : fit.difference + fit.resolution;
    // Each edge is searched from the best pull-up outward toward its end of the search range.
    fit.low = edge_in_log(difference, fit.best, lowest_pull_up, limit);
    fit.high = edge_in_log(difference, fit.best, highest_pull_up, limit);
    return fit;
}

other_causes other_causes_of(const coefficients& c, const measured_rows& rows, double pull_up) {
    other_causes o;
    double least = infinite, most = -infinite, largest_ohms = 0.0;
    for (std::size_t i = 0; i < rows.value.size(); ++i) {
        double ohms = ohms_of(rows, rows.value[i], pull_up, 0.0);
        double e = kelvin_to_fahrenheit(rows.kelvin[i]) - resistance_to_fahrenheit(c, ohms);
        least = std::min(least, e);
        most = std::max(most, e);
        largest_ohms = std::max(largest_ohms, ohms);
    }
    // With errors from -1 to 3, the offset 1 centres them and leaves a largest difference of 2,
    // half their spread.
    o.offset = (most + least) / 2.0;
    o.offset_difference = (most - least) / 2.0;
    auto across = [&](double parallel) { return largest_difference(c, rows, pull_up, parallel); };
    // The parallel search starts just above the largest sensor resistance, so every reading stays
    // below the parallel value. It reaches at least 1e12. Without a finite, positive largest
    // resistance under 1e12, there is no search and the difference is infinite.
    double low = largest_ohms * 1.000001;
    if (std::isfinite(low) && low > 0.0 && low < 1e12) {
        o.parallel = least_in_log(across, low, std::max(low * 10.0, 1e12));
        o.parallel_difference = across(o.parallel);
    } else {
        o.parallel_difference = infinite;
    }
    return o;
}

}  // namespace thermtab
