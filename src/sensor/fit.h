// Steinhart-Hart coefficients fitted to a whole table of measured points, and
// from a beta-model datasheet. The fit makes the largest temperature error
// over the rows, |1/(A + B ln R + C ln^3 R) - T|, the smallest there is.
//
// That error is at most e exactly when A + B ln R + C ln^3 R lies between
// 1/(T+e) and 1/(T-e) at every row: linear in A, B, C. So for a fixed e the
// question is a linear Chebyshev problem, min over A, B, C of the largest
// |(T^2 - e^2)(A + B L + C L^3) - T|, solved by the exchange (dual simplex)
// over references of four rows; its value d(e) is below e exactly when e is
// above the smallest largest error. The fit iterates e <- d(e) from e = 0
// (the linearised problem) to the fixed point, which is that smallest error.
// Each pass over the rows is linear in their number, and only ln R is kept.
#pragma once

#include <cstddef>
#include <span>

#include "sensor/thermistor.h"

namespace thermtab {

struct table_fit {
    coefficients c;
    double largest;     // the largest temperature error over the rows, kelvin
    std::size_t worst;  // the first row in table order with that error
};

// No row left out of a fit.
inline constexpr std::size_t no_row = static_cast<std::size_t>(-1);

// The fit to `points` (kelvin, ohms), leaving out row `excluded` when given:
// at least three rows with three different resistances.
table_fit fit_table(std::span<const calibration_point> points, std::size_t excluded = no_row);

coefficients fit_coefficients(std::span<const calibration_point> points);

// Whether `difference` ties with `largest`: a minimax fit has four or more
// rows at its largest error, equal to rounding.
bool ties_largest(double difference, double largest);

// A beta-model sensor: resistance r0 at t0 kelvin and the given beta.
// A = 1/t0 - ln(r0)/beta, B = 1/beta, C = 0.
coefficients beta_coefficients(double beta, double r0, double t0);

}  // namespace thermtab
