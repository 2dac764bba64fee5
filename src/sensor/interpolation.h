// A sensor no curve describes (a silicon PTC, a voltage-output sender, a
// table the fit misses): the temperature follows the rows themselves, by
// monotone piecewise-cubic interpolation (Fritsch-Butland slopes: no
// overshoot between rows) of temperature against ln R, or against volts for
// a sender. Beyond the rows the end row's temperature is held.
#pragma once

#include <vector>

#include "request/request.h"

namespace thermtab {

struct interpolation {
    bool volts = false;  // x is the sender's volts; else ln R
    std::vector<double> x, kelvin, slope;  // by ascending x

    // What x a resistance (or a sender's volts) is.
    double x_of(double value) const;
    // The temperature at x; the end row's beyond the rows.
    double kelvin_at(double at) const;
    bool outside(double at) const { return at < x.front() || at > x.back(); }
};

// The interpolation through the request's rows (its --points table, -t/-r
// points or named sensor's points): rows of equal x are one, at their mean
// temperature.
interpolation interpolate_rows(const request& r);

}  // namespace thermtab
