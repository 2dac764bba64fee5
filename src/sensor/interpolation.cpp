/*
 * Builds and evaluates the monotone interpolation: interpolate_rows sorts the request's
 * confirmation points by x, merges equal x into one row at their mean temperature, then sets a
 * slope at each row. kelvin_at finds the piece holding x and sums the Hermite basis over its two
 * end rows and slopes, holding the end temperatures beyond the rows.
 */
#include "sensor/interpolation.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace thermtab {

double interpolation::x_of(double value) const { return volts ? value : std::log(value); }

double interpolation::kelvin_at(double at) const {
    // A NaN also fails both tests here and gets the first row's temperature; x must be non-empty.
    if (!(at > x.front())) return kelvin.front();
    if (!(at < x.back())) return kelvin.back();
    // Here x.front() < at < x.back(), so k lies in 0..n-2 and k+1 is valid.
    std::size_t k = static_cast<std::size_t>(std::upper_bound(x.begin(), x.end(), at) - x.begin()) - 1;
    double h = x[k + 1] - x[k];
    double t = (at - x[k]) / h;
    double u = 1.0 - t;
    // The cubic Hermite basis on [x_k, x_k+1].
    double h00 = (1.0 + 2.0 * t) * u * u, h10 = t * u * u, h01 = t * t * (3.0 - 2.0 * t), h11 = t * t * (t - 1.0);
    return h00 * kelvin[k] + h10 * h * slope[k] + h01 * kelvin[k + 1] + h11 * h * slope[k + 1];
}

interpolation interpolate_rows(const request& r) {
    interpolation f;
    f.volts = r.voltage_output;
    std::span<const calibration_point> points = confirmation_points(r);
    std::vector<std::size_t> order(points.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    auto x_at = [&](std::size_t i) { return f.x_of(points[i].resistance); };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return x_at(a) < x_at(b); });
    for (std::size_t k = 0; k < order.size();) {
        std::size_t end = k;
        double sum = 0.0;
        while (end < order.size() && x_at(order[end]) == x_at(order[k])) sum += points[order[end++]].temperature;
        f.x.push_back(x_at(order[k]));
        f.kelvin.push_back(sum / static_cast<double>(end - k));
        k = end;
    }
    std::size_t n = f.x.size();
    f.slope.assign(n, 0.0);
    // With one row the slope stays 0 and kelvin_at returns that row's temperature everywhere.
    if (n < 2) return f;
    std::vector<double> h(n - 1), d(n - 1);
    for (std::size_t k = 0; k + 1 < n; ++k) {
        h[k] = f.x[k + 1] - f.x[k];
        d[k] = (f.kelvin[k + 1] - f.kelvin[k]) / h[k];
    }
    // The end rows take the slope of their one neighbouring piece.
    f.slope[0] = d[0];
    f.slope[n - 1] = d[n - 2];
    for (std::size_t k = 1; k + 1 < n; ++k) {
        // Where the rows turn, the curve is flat; else the weighted harmonic
        // mean of the neighbouring slopes, which keeps each piece monotone.
        if (!(d[k - 1] * d[k] > 0.0)) continue;
        // With equal spacing this is 2/(1/d0+1/d1): secants 1 and 3 give slope 1.5.
        f.slope[k] = 3.0 * (h[k - 1] + h[k]) / ((2.0 * h[k] + h[k - 1]) / d[k - 1] + (h[k] + 2.0 * h[k - 1]) / d[k]);
    }
    return f;
}

}  // namespace thermtab
