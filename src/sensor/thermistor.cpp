/*
 * Evaluates the Steinhart-Hart curve for a resistance and finds the sensor's coefficients, which
 * are either given directly, fitted to a table, derived from a beta value, or solved exactly
 * through three calibration points.
 */
#include "sensor/thermistor.h"

#include <cmath>

#include "sensor/fit.h"

namespace thermtab {

double resistance_to_kelvin(const coefficients& s, double ohms) {
    double l = std::log(ohms);
    double l3 = std::pow(l, 3.0);  // keeps the sign of l
    double sum = (s.C * l3 + s.B * l) + s.A;
    return 1.0 / sum;
}

double resistance_to_fahrenheit(const coefficients& s, double ohms) {
    return kelvin_to_fahrenheit(resistance_to_kelvin(s, ohms));
}

coefficients solve_coefficients(const request& s) {
    if (!s.sensor.measured) return {s.sensor.A, s.sensor.B, s.sensor.C};
    if (s.sensor.model != sensor_model::points) {
        return s.sensor.model == sensor_model::table ? fit_coefficients(s.sensor.table)
                                              : beta_coefficients(s.sensor.beta, s.sensor.table[0].resistance, s.sensor.table[0].temperature);
    }
    // Each point gives one linear equation 1/T = a + b l + c l^3; subtracting point 1's equation
    // from the other two removes a and leaves two equations in b and c.
    double l[3], p[3], y[3];
    for (int k = 0; k < 3; ++k) {
        l[k] = std::log(s.sensor.points[k].resistance);
        p[k] = std::pow(l[k], 3.0);
        y[k] = 1.0 / s.sensor.points[k].temperature;
    }
    // Elimination with point 1 as the reference; each product is formed
    // before it is divided by d31.
    double d21 = l[1] - l[0];
    double d31 = l[2] - l[0];
    double c = ((y[1] - y[0]) - ((y[2] - y[0]) * d21) / d31) / ((p[1] - p[0]) - ((p[2] - p[0]) * d21) / d31);
    // Once c is known, b comes from point 3's difference equation and a from point 1's own
    // equation.
    double b = ((y[2] - y[0]) - c * (p[2] - p[0])) / d31;
    double a = (y[0] - l[0] * b) - p[0] * c;
    return {a, b, c};
}

}  // namespace thermtab
