#include "thermistor/fit.h"

#include <array>
#include <cmath>
#include <vector>

namespace thermtab {

namespace {

using vec4 = std::array<double, 4>;
using mat4 = std::array<vec4, 4>;  // by rows

// Solves m z = g by elimination with partial pivoting; false when m is singular.
bool solve4(mat4 m, vec4 g, vec4& z) {
    for (int k = 0; k < 4; ++k) {
        int pivot = k;
        for (int i = k + 1; i < 4; ++i)
            if (std::fabs(m[i][k]) > std::fabs(m[pivot][k])) pivot = i;
        if (!(std::fabs(m[pivot][k]) > 0.0)) return false;
        std::swap(m[k], m[pivot]);
        std::swap(g[k], g[pivot]);
        for (int i = k + 1; i < 4; ++i) {
            double f = m[i][k] / m[k][k];
            for (int j = k; j < 4; ++j) m[i][j] -= f * m[k][j];
            g[i] -= f * g[k];
        }
    }
    for (int k = 3; k >= 0; --k) {
        double sum = g[k];
        for (int j = k + 1; j < 4; ++j) sum -= m[k][j] * z[j];
        z[k] = sum / m[k][k];
    }
    for (double v : z)
        if (!std::isfinite(v)) return false;
    return true;
}

// The rows as the fit sees them: u = ln R / scale keeps the three basis
// functions 1, u, u^3 of one size; x = (A, B scale, C scale^3).
struct fit_rows {
    std::span<const calibration_point> points;
    std::vector<double> u;
    double scale = 1.0;
    std::size_t excluded = no_row;
};

double basis_sum(const double x[3], double u) { return (x[2] * (u * u * u) + x[1] * u) + x[0]; }

// Row i's residual at level e (e2 = e^2): (T^2 - e^2)(A + B L + C L^3) - T.
// Its size is at most e exactly when the row's temperature error is.
double residual(const fit_rows& rows, std::size_t i, const double x[3], double e2) {
    double t = rows.points[i].temperature;
    return (t * t - e2) * basis_sum(x, rows.u[i]) - t;
}

// Four rows with a sign each: the exchange's reference.
struct reference {
    std::size_t row[4];
    double sign[4];
};

struct level_solution {
    double x[3];
    double largest;  // the largest |residual| over the rows at x
    bool found = false;
};

// The linear Chebyshev problem at level e over every `stride`-th row, from
// `ref` on (left as the last reference). Each step solves the reference for
// x and its levelled residual h, finds the row of the largest residual and
// brings it in, in place of the row the dual simplex ratio test names.
level_solution solve_level(const fit_rows& rows, double e, std::size_t stride, reference& ref) {
    const double e2 = e * e;
    level_solution best;
    const std::size_t n = rows.points.size();
    for (int step = 0; step < 500; ++step) {
        mat4 m;
        vec4 g, z{};
        for (int k = 0; k < 4; ++k) {
            double t = rows.points[ref.row[k]].temperature, u = rows.u[ref.row[k]];
            double w = ref.sign[k] * (t * t - e2);
            m[k] = {w, w * u, w * (u * u * u), -1.0};
            g[k] = ref.sign[k] * t;
        }
        if (!solve4(m, g, z)) break;
        double x[3] = {z[0], z[1], z[2]};
        double h = z[3];
        std::size_t entering = no_row;
        double largest = -1.0;
        for (std::size_t i = 0; i < n; i += stride) {
            if (i == rows.excluded) continue;
            double r = std::fabs(residual(rows, i, x, e2));
            if (r > largest) {
                largest = r;
                entering = i;
            }
        }
        if (!(largest >= 0.0)) break;  // a residual that is not a number
        if (!best.found || largest < best.largest) best = {{x[0], x[1], x[2]}, largest, true};
        // Optimal when no row lies further out than the reference (to rounding).
        if (largest <= h + 1e-13 * std::fabs(h) + 1e-15 * rows.points[entering].temperature) break;
        double sign = residual(rows, entering, x, e2) > 0.0 ? 1.0 : -1.0;
        // Dual simplex: B lambda = (0,0,0,1) and B d = the entering column,
        // where B's columns are (sign w a; 1) of the reference rows.
        mat4 b;
        vec4 p, lambda{}, d{};
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 3; ++j) b[j][k] = m[k][j];
        for (int k = 0; k < 4; ++k) b[3][k] = 1.0;
        double t = rows.points[entering].temperature, u = rows.u[entering];
        double w = sign * (t * t - e2);
        p = {w, w * u, w * (u * u * u), 1.0};
        if (!solve4(b, {0.0, 0.0, 0.0, 1.0}, lambda) || !solve4(b, p, d)) break;
        int leaving = -1;
        double ratio = 0.0;
        for (int k = 0; k < 4; ++k) {
            if (!(d[k] > 1e-300)) continue;
            double r = std::max(lambda[k], 0.0) / d[k];
            if (leaving < 0 || r < ratio) {
                leaving = k;
                ratio = r;
            }
        }
        if (leaving < 0) break;
        ref.row[leaving] = entering;
        ref.sign[leaving] = sign;
    }
    return best;
}

// A first reference: the rows at both ends of ln R and the two nearest its
// thirds, with the signs of the one combination of their basis rows that
// vanishes (so that the dual simplex starts feasible).
bool first_reference(const fit_rows& rows, std::size_t stride, reference& ref) {
    const std::size_t n = rows.points.size();
    std::size_t low = no_row, high = no_row;
    for (std::size_t i = 0; i < n; i += stride) {
        if (i == rows.excluded) continue;
        if (low == no_row || rows.u[i] < rows.u[low]) low = i;
        if (high == no_row || rows.u[i] > rows.u[high]) high = i;
    }
    if (low == no_row) return false;
    double span = rows.u[high] - rows.u[low];
    std::size_t picked[4] = {low, no_row, no_row, high};
    // Rows of resistances not picked yet where there are any; else (a table
    // with only three different resistances) another row of a picked one.
    for (int k = 1; k <= 2; ++k) {
        double aim = rows.u[low] + span * k / 3.0;
        for (bool repeat : {false, true}) {
            for (std::size_t i = 0; i < n; i += stride) {
                if (i == rows.excluded) continue;
                double u = rows.u[i];
                bool taken = false;
                for (int j = 0; j < 4; ++j)
                    taken = taken || (picked[j] != no_row && (picked[j] == i || (!repeat && rows.u[picked[j]] == u)));
                if (taken) continue;
                if (picked[k] == no_row || std::fabs(u - aim) < std::fabs(rows.u[picked[k]] - aim)) picked[k] = i;
            }
            if (picked[k] != no_row) break;
        }
        if (picked[k] == no_row) return false;
    }
    // mu_k = (-1)^k det of the basis rows without row k: sum mu_k a_k = 0.
    double a[4][3];
    for (int k = 0; k < 4; ++k) {
        double u = rows.u[picked[k]];
        a[k][0] = 1.0;
        a[k][1] = u;
        a[k][2] = u * u * u;
    }
    for (int k = 0; k < 4; ++k) {
        const double* r[3];
        for (int j = 0, q = 0; j < 4; ++j)
            if (j != k) r[q++] = a[j];
        double det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                     r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                     r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
        double mu = (k % 2 == 0) ? det : -det;
        ref.row[k] = picked[k];
        ref.sign[k] = mu < 0.0 ? -1.0 : 1.0;
    }
    return true;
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

}  // namespace

bool ties_largest(double difference, double largest) { return difference >= largest - 1e-9 * largest; }

table_fit fit_table(std::span<const calibration_point> points, std::size_t excluded) {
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
    reference ref;
    // A large table starts from the reference of every k-th row, so that
    // the passes over all of them are few.
    std::size_t stride = std::max<std::size_t>(1, points.size() / 2048);
    if (!first_reference(rows, stride, ref)) return best;
    if (stride > 1) solve_level(rows, 0.0, stride, ref);
    double e = 0.0;
    for (int pass = 0; pass < 60; ++pass) {
        level_solution level = solve_level(rows, e, 1, ref);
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
