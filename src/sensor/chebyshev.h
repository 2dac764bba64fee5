// The linear Chebyshev (minimax) problem in three unknowns over many rows,
//     min over x of max_i |w_i (x0 + x1 u_i + x2 u_i^3) - g_i|,
// solved by the exchange written as a dual simplex over references of four
// rows. The fit of a table (fit.cpp) and the read-back of a table
// (read_back.cpp) both pose their problem this way. Each step is one pass
// over the rows; no row's data is held beyond what `rows(i)` gives.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

namespace thermtab::chebyshev {

inline constexpr std::size_t no_row = static_cast<std::size_t>(-1);

// One row of the problem: where it is (u) and what it asks (w, g).
struct row {
    double u, w, g;
};

// Four rows with a sign each: the exchange's reference.
struct reference {
    std::size_t row[4];
    double sign[4];
};

struct solution {
    double x[3];
    double largest;  // the largest |residual| over the rows at x
    bool found = false;
};

inline double basis_sum(const double x[3], double u) { return (x[2] * (u * u * u) + x[1] * u) + x[0]; }

inline double residual(const row& r, const double x[3]) { return r.w * basis_sum(x, r.u) - r.g; }

using vec4 = std::array<double, 4>;
using mat4 = std::array<vec4, 4>;  // by rows

// Solves m z = g by elimination with partial pivoting; false when m is singular.
inline bool solve4(mat4 m, vec4 g, vec4& z) {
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

// The rows `rows(i)` for i < n, every `stride`-th, leaving out `excluded`.
template <typename Rows>
struct row_set {
    const Rows& rows;
    std::size_t n;
    std::size_t excluded = no_row;
    std::size_t stride = 1;
};

// The problem over `set`, from `ref` on (left as the last reference). Each
// step solves the reference for x and its levelled residual h, finds the row
// of the largest residual and brings it in, in place of the row the dual
// simplex ratio test names; it ends when no row lies further out than h.
template <typename Rows>
solution solve(const row_set<Rows>& set, reference& ref) {
    solution best;
    for (int step = 0; step < 500; ++step) {
        mat4 m;
        vec4 g, z{};
        for (int k = 0; k < 4; ++k) {
            row r = set.rows(ref.row[k]);
            double w = ref.sign[k] * r.w;
            m[k] = {w, w * r.u, w * (r.u * r.u * r.u), -1.0};
            g[k] = ref.sign[k] * r.g;
        }
        if (!solve4(m, g, z)) break;
        double x[3] = {z[0], z[1], z[2]};
        double h = z[3];
        std::size_t entering = no_row;
        double largest = -1.0;
        for (std::size_t i = 0; i < set.n; i += set.stride) {
            if (i == set.excluded) continue;
            double r = std::fabs(residual(set.rows(i), x));
            if (r > largest) {
                largest = r;
                entering = i;
            }
        }
        if (!(largest >= 0.0)) break;  // a residual that is not a number
        if (!best.found || largest < best.largest) best = {{x[0], x[1], x[2]}, largest, true};
        // Optimal when no row lies further out than the reference (to rounding).
        row in = set.rows(entering);
        if (largest <= h + 1e-13 * std::fabs(h) + 1e-15 * std::fabs(in.g)) break;
        double sign = residual(in, x) > 0.0 ? 1.0 : -1.0;
        // Dual simplex: B lambda = (0,0,0,1) and B d = the entering column,
        // where B's columns are (sign w a; 1) of the reference rows.
        mat4 b;
        vec4 p, lambda{}, d{};
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 3; ++j) b[j][k] = m[k][j];
        for (int k = 0; k < 4; ++k) b[3][k] = 1.0;
        double w = sign * in.w;
        p = {w, w * in.u, w * (in.u * in.u * in.u), 1.0};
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
template <typename Rows>
bool first_reference(const row_set<Rows>& set, reference& ref) {
    const std::size_t n = set.n, stride = set.stride;
    auto u_of = [&](std::size_t i) { return set.rows(i).u; };
    std::size_t low = no_row, high = no_row;
    for (std::size_t i = 0; i < n; i += stride) {
        if (i == set.excluded) continue;
        if (low == no_row || u_of(i) < u_of(low)) low = i;
        if (high == no_row || u_of(i) > u_of(high)) high = i;
    }
    if (low == no_row) return false;
    double span = u_of(high) - u_of(low);
    std::size_t picked[4] = {low, no_row, no_row, high};
    // Rows of resistances not picked yet where there are any; else (a table
    // with only three different resistances) another row of a picked one.
    for (int k = 1; k <= 2; ++k) {
        double aim = u_of(low) + span * k / 3.0;
        for (bool repeat : {false, true}) {
            for (std::size_t i = 0; i < n; i += stride) {
                if (i == set.excluded) continue;
                double u = u_of(i);
                bool taken = false;
                for (int j = 0; j < 4; ++j)
                    taken = taken || (picked[j] != no_row && (picked[j] == i || (!repeat && u_of(picked[j]) == u)));
                if (taken) continue;
                if (picked[k] == no_row || std::fabs(u - aim) < std::fabs(u_of(picked[k]) - aim)) picked[k] = i;
            }
            if (picked[k] != no_row) break;
        }
        if (picked[k] == no_row) return false;
    }
    // mu_k = (-1)^k det of the basis rows without row k: sum mu_k a_k = 0.
    double a[4][3];
    for (int k = 0; k < 4; ++k) {
        double u = u_of(picked[k]);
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

}  // namespace thermtab::chebyshev
