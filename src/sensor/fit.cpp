#include "sensor/fit.h"

#include "sensor/chebyshev.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

namespace thermtab {

namespace {

// The rows as the fit sees them: u = ln R / scale keeps the three basis
// functions 1, u, u^3 of one size; x = (A, B scale, C scale^3).
struct fit_rows {
    std::span<const calibration_point> points;
    std::vector<double> u;
    double scale = 1.0;
    std::size_t excluded = no_row;
};

// Row i at level e (e2 = e^2): |(T^2 - e^2)(A + B L + C L^3) - T| is at
// most e exactly when the row's temperature error is.
struct level_rows {
    const fit_rows& rows;
    double e2;
    chebyshev::row operator()(std::size_t i) const {
        double t = rows.points[i].temperature;
        return {rows.u[i], t * t - e2, t};
    }
};

chebyshev::solution solve_level(const fit_rows& rows, double e, std::size_t stride, chebyshev::reference& ref) {
    level_rows at{rows, e * e};
    return chebyshev::solve(chebyshev::row_set<level_rows>{at, rows.points.size(), rows.excluded, stride}, ref);
}

// The temperature the coefficients give at row i, as the report works it out
// but for the cube, which is a product here.
double fitted_kelvin(const fit_rows& rows, const coefficients& c, std::size_t i) {
    double l = rows.u[i] * rows.scale;
    return 1.0 / ((c.C * (l * l * l) + c.B * l) + c.A);
}

coefficients unscaled(const fit_rows& rows, const double x[3]) {
    return {x[0], x[1] / rows.scale, x[2] / (rows.scale * rows.scale * rows.scale)};
}

// The largest temperature error of `c` over the rows, and its first row.
double largest_error(const fit_rows& rows, const coefficients& c, std::size_t& worst) {
    double largest = -1.0;
    worst = no_row;
    for (std::size_t i = 0; i < rows.points.size(); ++i) {
        if (i == rows.excluded) continue;
        double error = std::fabs(fitted_kelvin(rows, c, i) - rows.points[i].temperature);
        if (!(error <= largest)) {
            largest = error;
            worst = i;
        }
    }
    return largest;
}

// Rows that share a resistance (a logger's quantised counts) matter to a
// minimax fit only through the coldest and the hottest of them: the first
// row of each, in table order. Empty when that would not leave a quarter of
// the rows or fewer.
std::vector<std::size_t> extremes_by_resistance(std::span<const calibration_point> points) {
    std::unordered_map<double, std::pair<std::size_t, std::size_t>> seen;
    std::size_t most = std::min<std::size_t>(points.size() / 8, 4096);  // a map this small costs no memory to speak of
    seen.reserve(64);
    for (std::size_t i = 0; i < points.size(); ++i) {
        auto [at, added] = seen.try_emplace(points[i].resistance, i, i);
        if (added) {
            if (seen.size() > most) return {};
            continue;
        }
        auto& [coldest, hottest] = at->second;
        if (points[i].temperature < points[coldest].temperature) coldest = i;
        if (points[i].temperature > points[hottest].temperature) hottest = i;
    }
    std::vector<std::size_t> keep;
    for (const auto& [r, rows] : seen) {
        keep.push_back(rows.first);
        if (rows.second != rows.first) keep.push_back(rows.second);
    }
    std::sort(keep.begin(), keep.end());
    return keep;
}

}  // namespace

bool ties_largest(double difference, double largest) { return difference >= largest - 1e-9 * largest; }

table_fit fit_table(std::span<const calibration_point> points, std::size_t excluded) {
    if (excluded == no_row && points.size() > 4096) {
        if (std::vector<std::size_t> keep = extremes_by_resistance(points); !keep.empty()) {
            std::vector<calibration_point> fewer;
            fewer.reserve(keep.size());
            for (std::size_t i : keep) fewer.push_back(points[i]);
            table_fit fit = fit_table(fewer);
            if (fit.worst != no_row) fit.worst = keep[fit.worst];
            return fit;
        }
    }
    fit_rows rows;
    rows.points = points;
    rows.excluded = excluded;
    rows.u.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        rows.u[i] = std::log(points[i].resistance);
        rows.scale = std::max(rows.scale, std::fabs(rows.u[i]));
    }
    for (double& u : rows.u) u /= rows.scale;
    double coldest = points.empty() ? 0.0 : points[0].temperature;
    for (const calibration_point& p : points) coldest = std::min(coldest, p.temperature);

    table_fit best{{0.0, 0.0, 0.0}, INFINITY, no_row};
    chebyshev::reference ref;
    // A large table starts from the reference of every k-th row, so that
    // the passes over all of them are few.
    std::size_t stride = std::max<std::size_t>(1, points.size() / 2048);
    level_rows linearised{rows, 0.0};
    if (!chebyshev::first_reference(chebyshev::row_set<level_rows>{linearised, points.size(), excluded, stride}, ref))
        return best;
    if (stride > 1) solve_level(rows, 0.0, stride, ref);
    double e = 0.0;
    for (int pass = 0; pass < 60; ++pass) {
        chebyshev::solution level = solve_level(rows, e, 1, ref);
        if (!level.found) break;
        coefficients c = unscaled(rows, level.x);
        std::size_t worst;
        double error = largest_error(rows, c, worst);
        if (error < best.largest) best = {c, error, worst};
        // Converged once the level reproduces itself.
        double next = level.largest;
        if (std::fabs(next - e) <= 1e-12 * next || !(next < coldest)) break;
        e = next;
    }
    // The first row, in table order, of those that tie for the largest error.
    for (std::size_t i = 0; i < points.size() && best.worst != no_row; ++i) {
        if (i == excluded) continue;
        if (ties_largest(std::fabs(fitted_kelvin(rows, best.c, i) - points[i].temperature), best.largest)) {
            best.worst = i;
            break;
        }
    }
    return best;
}

coefficients fit_coefficients(std::span<const calibration_point> points) { return fit_table(points).c; }

coefficients beta_coefficients(double beta, double r0, double t0) {
    return {1.0 / t0 - std::log(r0) / beta, 1.0 / beta, 0.0};
}

}  // namespace thermtab
