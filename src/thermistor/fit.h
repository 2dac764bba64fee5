// Steinhart-Hart coefficients fitted to a whole table of measured points, and
// from a beta-model datasheet. The fit makes the largest temperature error
// over all points as small as it can: it starts from the least-squares fit of
// 1/T = A + B ln R + C (ln R)^3 with each row weighted by T^2 (a residual in
// 1/T then counts as the temperature error it makes) and reweights it towards
// the minimax fit. Every solve is by Householder QR, not the normal
// equations, which would square the problem's condition number.
#pragma once

#include <span>

#include "settings/settings.h"

namespace thermtab {

struct coefficients {
    double A, B, C;
};

// The fit to `points` (kelvin, ohms): at least three points with distinct
// resistances. Never worse in its largest error than the least-squares fit.
coefficients fit_coefficients(std::span<const calibration_point> points);

// A beta-model sensor: resistance r0 at t0 kelvin and the given beta.
// A = 1/t0 - ln(r0)/beta, B = 1/beta, C = 0.
coefficients beta_coefficients(double beta, double r0, double t0);

}  // namespace thermtab
