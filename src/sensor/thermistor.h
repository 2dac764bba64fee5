// The Steinhart-Hart thermistor model, 1/T = A + B ln R + C (ln R)^3, and the
// temperature unit conversions. Every step is one double operation in the
// order written: the report truncates some results, so the last bit matters.
// Nothing is checked; infinities and NaNs flow through.
#pragma once

#include "number_words/temperature_units.h"
#include "request/request.h"

namespace thermtab {

// A sensor: its Steinhart-Hart coefficients.
struct coefficients {
    double A, B, C;
};

double resistance_to_kelvin(const coefficients& c, double ohms);
double resistance_to_fahrenheit(const coefficients& c, double ohms);

// The sensor the request describes: when `measured` is on, the exact
// solution through the three calibration points, the fit to a table of
// points or the coefficients of a beta value (sensor_model); otherwise the
// coefficients given.
coefficients solve_coefficients(const request& r);

}  // namespace thermtab
