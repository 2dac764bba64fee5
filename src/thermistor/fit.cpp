#include "thermistor/fit.h"

#include <array>
#include <cmath>
#include <vector>

namespace thermtab {

namespace {

// Weighted least squares for 1/T = A + B L + C L^3: row i of the system
// M x = y is w_i [1, L_i, L_i^3] = w_i / T_i. Columns are scaled to unit
// length first, so that three unknowns whose sizes differ by orders of
// magnitude are found alike; Householder QR then solves it.
coefficients least_squares(std::span<const calibration_point> points, const std::vector<double>& weights) {
    const std::size_t n = points.size();
    std::vector<std::array<double, 3>> m(n);
    std::vector<double> y(n);
    for (std::size_t i = 0; i < n; ++i) {
        double l = std::log(points[i].resistance);
        double w = weights[i];
        m[i] = {w, w * l, w * std::pow(l, 3.0)};
        y[i] = w / points[i].temperature;
    }
    std::array<double, 3> scale{};
    for (int j = 0; j < 3; ++j) {
        double sum = 0.0;
        for (std::size_t i = 0; i < n; ++i) sum += m[i][j] * m[i][j];
        scale[j] = std::sqrt(sum);
        for (std::size_t i = 0; i < n; ++i) m[i][j] /= scale[j];
    }
    // Each step reflects column k below the diagonal onto the diagonal and
    // applies the same reflection to the later columns and to y.
    std::vector<double> v(n);
    for (std::size_t k = 0; k < 3; ++k) {
        double norm = 0.0;
        for (std::size_t i = k; i < n; ++i) norm += m[i][k] * m[i][k];
        norm = std::sqrt(norm);
        if (norm == 0.0) continue;
        double alpha = m[k][k] > 0.0 ? -norm : norm;  // the sign that avoids cancellation
        for (std::size_t i = k; i < n; ++i) v[i] = m[i][k];
        v[k] -= alpha;
        double vv = 0.0;
        for (std::size_t i = k; i < n; ++i) vv += v[i] * v[i];
        for (std::size_t j = k; j < 3; ++j) {
            double dot = 0.0;
            for (std::size_t i = k; i < n; ++i) dot += v[i] * m[i][j];
            for (std::size_t i = k; i < n; ++i) m[i][j] -= 2.0 * dot / vv * v[i];
        }
        double dot = 0.0;
        for (std::size_t i = k; i < n; ++i) dot += v[i] * y[i];
        for (std::size_t i = k; i < n; ++i) y[i] -= 2.0 * dot / vv * v[i];
    }
    // R x = Q^T y, upper triangular: back substitution, then undo the scaling.
    std::array<double, 3> x{};
    for (int k = 2; k >= 0; --k) {
        double sum = y[k];
        for (int j = k + 1; j < 3; ++j) sum -= m[k][j] * x[j];
        x[k] = sum / m[k][k];
    }
    return {x[0] / scale[0], x[1] / scale[1], x[2] / scale[2]};
}

// The temperature error at each point, in kelvin, as the report evaluates it.
double temperature_errors(const coefficients& c, std::span<const calibration_point> points, std::vector<double>& errors) {
    double largest = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        double l = std::log(points[i].resistance);
        double t = 1.0 / ((c.C * std::pow(l, 3.0) + c.B * l) + c.A);
        errors[i] = std::fabs(t - points[i].temperature);
        if (!(errors[i] <= largest)) largest = errors[i];
    }
    return largest;
}

}  // namespace

coefficients fit_coefficients(std::span<const calibration_point> points) {
    // A residual in 1/T makes a temperature error of about T^2 times it.
    const std::size_t n = points.size();
    std::vector<double> base(n), weights(n), errors(n);
    for (std::size_t i = 0; i < n; ++i) base[i] = points[i].temperature * points[i].temperature;
    coefficients best = least_squares(points, base);
    double best_error = temperature_errors(best, points, errors);
    // Lawson's iteration turns the least-squares fit towards the smallest
    // largest error: each pass weights a point by the error it had so far.
    std::vector<double> lawson(n, 1.0 / static_cast<double>(n));
    for (int pass = 0; pass < 200 && best_error > 0.0; ++pass) {
        double sum = 0.0;
        for (std::size_t i = 0; i < n; ++i) sum += lawson[i] *= errors[i];
        if (!(sum > 0.0) || !std::isfinite(sum)) break;
        for (std::size_t i = 0; i < n; ++i) {
            lawson[i] /= sum;
            weights[i] = base[i] * std::sqrt(lawson[i]);
        }
        coefficients c = least_squares(points, weights);
        double error = temperature_errors(c, points, errors);
        if (error < best_error) {
            best = c;
            best_error = error;
        }
    }
    return best;
}

coefficients beta_coefficients(double beta, double r0, double t0) {
    return {1.0 / t0 - std::log(r0) / beta, 1.0 / beta, 0.0};
}

}  // namespace thermtab
