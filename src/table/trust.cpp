#include "table/trust.h"

#include <algorithm>
#include <cmath>

namespace thermtab {

double resistance_at(const coefficients& c, double kelvin) {
    double target = 1.0 / kelvin;
    double l = (target - c.A) / c.B;
    for (int step = 0; step < 60; ++step) {
        double f = (c.C * l * l * l + c.B * l + c.A) - target;
        double slope = 3.0 * c.C * l * l + c.B;
        double next = l - f / slope;
        if (!(std::fabs(next - l) > 1e-15 * std::fabs(l))) {
            l = next;
            break;
        }
        l = next;
    }
    return std::exp(l);
}

double curve_beta(const coefficients& c) {
    const double t25 = 298.15, t85 = 358.15;
    return std::log(resistance_at(c, t25) / resistance_at(c, t85)) / (1.0 / t25 - 1.0 / t85);
}

std::array<count_band, 256> tolerance_bands(const coefficients& c, const wiring& w, const table_curve& curve,
                                            const tolerances& t) {
    std::array<count_band, 256> bands{};
    double beta = curve_beta(c);
    for (int adc = 1; adc <= 254; ++adc) {
        count_band& band = bands[adc];
        band.failure = curve.failure[adc];
        if (band.failure) continue;
        band.temperature = curve.fahrenheit[adc];
        double kelvin = fahrenheit_to_kelvin(band.temperature);
        double off = t.r25 + t.beta * beta * std::fabs(1.0 / kelvin - 1.0 / 298.15);
        band.lowest = band.highest = band.temperature;
        for (double half : {-0.5, 0.5})
            for (double bias_off : {-t.bias, t.bias})
                for (double sensor_off : {-off, off}) {
                    wiring shifted = w;
                    shifted.bias = w.bias * (1.0 + bias_off);
                    double r = adc_to_resistance(shifted, adc + half) * (1.0 + sensor_off);
                    if (!(std::isfinite(r) && r > 0.0)) continue;  // past what the circuit can produce
                    double f = resistance_to_fahrenheit(c, r);
                    band.lowest = std::min(band.lowest, f);
                    band.highest = std::max(band.highest, f);
                }
    }
    for (int adc = 1; adc <= 254; ++adc) {
        int next = adc < 254 ? adc + 1 : 253;
        if (!bands[adc].failure && !bands[next].failure)
            bands[adc].step = std::fabs(bands[adc].temperature - bands[next].temperature);
    }
    return bands;
}

bias_judgement judge_bias(const coefficients& c, const wiring& w, double low, double high) {
    bias_judgement j;
    j.bias = w.bias;
    table_curve curve = compute_curve(c, w);
    int first = 1, last = 254;
    while (first < 254 && curve.failure[first]) ++first;
    while (last > 1 && curve.failure[last]) --last;
    if (curve.failure[first]) return j;
    double a = curve.fahrenheit[first], b = curve.fahrenheit[last];
    double coldest = std::min(a, b), hottest = std::max(a, b);
    if (!(coldest < low && high < hottest)) return j;
    j.holds = true;
    for (int adc = first; adc < last; ++adc) {
        double t = curve.fahrenheit[adc], u = curve.fahrenheit[adc + 1];
        if (curve.failure[adc] || curve.failure[adc + 1]) continue;
        if (!(t >= low && t <= high && u >= low && u <= high)) continue;
        double step = std::fabs(t - u);
        if (step > j.worst_step) {
            j.worst_step = step;
            j.at = adc;
            j.at_temperature = t;
            j.next_temperature = u;
        }
    }
    return j;
}

std::vector<double> e96_values() {
    static const int mantissas[96] = {
        100, 102, 105, 107, 110, 113, 115, 118, 121, 124, 127, 130, 133, 137, 140, 143, 147, 150, 154, 158,
        162, 165, 169, 174, 178, 182, 187, 191, 196, 200, 205, 210, 215, 221, 226, 232, 237, 243, 249, 255,
        261, 267, 274, 280, 287, 294, 301, 309, 316, 324, 332, 340, 348, 357, 365, 374, 383, 392, 402, 412,
        422, 432, 442, 453, 464, 475, 487, 499, 511, 523, 536, 549, 562, 576, 590, 604, 619, 634, 649, 665,
        681, 698, 715, 732, 750, 768, 787, 806, 825, 845, 866, 887, 909, 931, 953, 976};
    std::vector<double> values;
    for (double decade : {1.0, 10.0, 100.0, 1000.0})
        for (int m : mantissas) values.push_back(m * decade);
    values.push_back(1000000.0);
    return values;
}

std::vector<bias_judgement> best_biases(const coefficients& c, const wiring& w, double low, double high,
                                        std::size_t count) {
    std::vector<bias_judgement> held;
    for (double bias : e96_values()) {
        wiring candidate = w;
        candidate.bias = bias;
        bias_judgement j = judge_bias(c, candidate, low, high);
        if (j.holds) held.push_back(j);
    }
    // Ascending values: a stable sort keeps the smaller resistor first in a tie.
    std::stable_sort(held.begin(), held.end(),
                     [](const bias_judgement& a, const bias_judgement& b) { return a.worst_step < b.worst_step; });
    if (held.size() > count) held.resize(count);
    return held;
}

}  // namespace thermtab
