#include "table/trust.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "circuit/circuit.h"

namespace thermtab {

namespace {

constexpr double t25 = 298.15;

// The resistances a count stands for: half a count either side, the bias
// off by its tolerance either way. A window that holds the count an open
// (or a shorted) sensor reads at some bias has no bound on that side; one
// wholly past it, at some bias, stands for no sensor at that bias.
struct reading {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
};

reading reading_of(const wiring& w, int adc, double bias_tolerance) {
    reading r;
    const double huge = std::numeric_limits<double>::max();
    wiring low_bias = w, high_bias = w;
    low_bias.bias = w.bias * (1.0 - bias_tolerance);
    high_bias.bias = w.bias * (1.0 + bias_tolerance);
    // Where a sensor of infinite and of no resistance reads (not rounded):
    // both fall as the bias rises, so the bias's two ends bound them. The
    // resistance at a count rises with the bias.
    double open_low = resistance_to_adc(high_bias, huge), open_high = resistance_to_adc(low_bias, huge);
    double short_low = resistance_to_adc(high_bias, 0.0), short_high = resistance_to_adc(low_bias, 0.0);
    double from = adc - 0.5, to = adc + 0.5;
    if (from < open_high && to >= open_low) r.high = std::numeric_limits<double>::infinity();
    else if (to < open_low) r.high = adc_to_resistance(high_bias, to);
    if (to > short_low && from <= short_high) r.low = 0.0;
    else if (from > short_high) r.low = adc_to_resistance(low_bias, from);
    return r;
}

// Whether a sensor truly at `kelvin`, off by its tolerance there, can give
// a resistance the reading stands for.
bool reachable(const coefficients& c, const tolerances& t, double b25_85, const reading& r, double kelvin) {
    double ohms = resistance_at(c, kelvin);
    double off = sensor_tolerance(t, b25_85, kelvin);
    return ohms * (1.0 - off) <= r.high && ohms * (1.0 + off) >= r.low;
}

// The band's edge from `start` (reachable) towards colder (`direction` -1)
// or hotter (+1): walked in half kelvins, then halved down to the boundary.
// No value: no bound, because the sensor's tolerance reaches 100 % on the
// way (`full`, colder side only) or the walk ran out of temperatures.
std::optional<double> band_edge(const coefficients& c, const tolerances& t, double b25_85, const reading& r,
                                double start, int direction, double full) {
    const double step = 0.5;
    double inside = start;
    for (int k = 1; k <= 4000; ++k) {
        double next = start + direction * step * k;
        if (direction < 0 && (next <= full || next <= 1.0)) return std::nullopt;
        if (!reachable(c, t, b25_85, r, next)) {
            double outside = next;
            for (int halving = 0; halving < 64 && std::fabs(outside - inside) > 1e-10; ++halving) {
                double middle = (inside + outside) / 2.0;
                (reachable(c, t, b25_85, r, middle) ? inside : outside) = middle;
            }
            return inside;
        }
        inside = next;
    }
    return std::nullopt;
}

}  // namespace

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
    const double t85 = 358.15;
    return std::log(resistance_at(c, t25) / resistance_at(c, t85)) / (1.0 / t25 - 1.0 / t85);
}

double sensor_tolerance(const tolerances& t, double b25_85, double kelvin) {
    return t.r25 + t.beta * b25_85 * std::fabs(1.0 / kelvin - 1.0 / t25);
}

full_tolerance where_tolerance_is_full(const tolerances& t, double b25_85) {
    full_tolerance full;
    double per_kelvin = t.beta * b25_85;
    if (t.r25 >= 1.0) {
        full.cold = std::numeric_limits<double>::infinity();
        return full;
    }
    if (!(per_kelvin > 0.0)) return full;
    double span = (1.0 - t.r25) / per_kelvin;  // |1/T - 1/298.15| where the tolerance is 100 %
    full.cold = 1.0 / (1.0 / t25 + span);
    if (1.0 / t25 - span > 0.0) full.hot = 1.0 / (1.0 / t25 - span);
    return full;
}

std::array<count_band, 256> tolerance_bands(const coefficients& c, const wiring& w, const table_curve& curve,
                                            const tolerances& t) {
    std::array<count_band, 256> bands{};
    double b25_85 = curve_beta(c);
    double full = where_tolerance_is_full(t, b25_85).cold;
    for (int adc = 1; adc <= 254; ++adc) {
        count_band& band = bands[adc];
        band.failure = curve.failure[adc];
        if (band.failure) continue;
        band.temperature = curve.fahrenheit[adc];
        double kelvin = fahrenheit_to_kelvin(band.temperature);
        reading r = reading_of(w, adc, t.bias);
        std::optional<double> colder = band_edge(c, t, b25_85, r, kelvin, -1, full);
        std::optional<double> hotter = band_edge(c, t, b25_85, r, kelvin, +1, full);
        band.open_low = !colder;
        band.open_high = !hotter;
        // The count's own temperature is in its band, to the last bit too.
        band.lowest = colder ? std::min(kelvin_to_fahrenheit(*colder), band.temperature) : band.temperature;
        band.highest = hotter ? std::max(kelvin_to_fahrenheit(*hotter), band.temperature) : band.temperature;
    }
    for (int adc = 1; adc <= 254; ++adc) {
        int next = adc < 254 ? adc + 1 : 253;
        if (!bands[adc].failure && !bands[next].failure)
            bands[adc].step = std::fabs(bands[adc].temperature - bands[next].temperature);
    }
    return bands;
}

bias_judgement judge_bias(const coefficients& c, const wiring& w, double low, double high, double dissipation) {
    bias_judgement j;
    j.bias = w.bias;
    auto ohms_at = [&](double fahrenheit) { return resistance_at(c, fahrenheit_to_kelvin(fahrenheit)); };
    double cold = std::min(low, -40.0);
    j.cold_count = resistance_to_adc(w, ohms_at(cold));
    j.hot_count = resistance_to_adc(w, ohms_at(high));
    // Count 1 and 254 border on the failure counts: a reading half a count off is one.
    auto on_inner_counts = [](double n) { return n >= 1.5 && n < 253.5; };
    j.holds = on_inner_counts(j.cold_count) && on_inner_counts(j.hot_count);

    table_curve curve = compute_curve(c, w);
    // A reading between two counts the circuit can produce has a true
    // bracket; the count a temperature reads as is monotonic in it, so every
    // temperature of the range has one when every count from below the
    // colder end's reading to above the hotter's can be produced.
    double first = std::floor(std::min(j.cold_count, j.hot_count)), last = std::ceil(std::max(j.cold_count, j.hot_count));
    j.bracketed = first >= 1.0 && last <= 254.0;
    for (double n = std::max(first, 1.0); j.bracketed && n <= last; ++n) j.bracketed = !curve.failure[static_cast<int>(n)];
    if (!j.bracketed) {
        j.holds = false;
        // Which end lies where no two producible counts surround it.
        auto surrounded = [&](double x) {
            double n = std::floor(x);
            return n >= 1.0 && n + 1.0 <= 254.0 && !curve.failure[static_cast<int>(n)] &&
                   (n == x || !curve.failure[static_cast<int>(n) + 1]);
        };
        j.unbracketed = surrounded(j.cold_count) ? high : cold;
        return j;
    }
    auto pair_half_step = [&](int n) {  // counts n and n + 1
        if (n < 1 || n > 253 || curve.failure[n] || curve.failure[n + 1]) return 0.0;
        return std::fabs(curve.fahrenheit[n] - curve.fahrenheit[n + 1]) / 2.0;
    };
    // The pair of counts a temperature's reading lies between; at a count's
    // own temperature, the larger of its two pairs.
    auto half_step_around = [&](double fahrenheit) {
        double x = resistance_to_adc(w, ohms_at(fahrenheit));
        int n = static_cast<int>(std::floor(x));
        return static_cast<double>(n) == x ? std::max(pair_half_step(n - 1), pair_half_step(n)) : pair_half_step(n);
    };
    auto weigh = [&](double fahrenheit, double step_part, double ohms) {
        double power = sensor_power(w, ohms);
        double heating = power / dissipation * 1.8;  // kelvin to °F
        j.power = std::max(j.power, power);
        if (!(step_part + heating > j.error)) return;
        j.error = step_part + heating;
        j.at = fahrenheit;
        j.step_part = step_part;
        j.heating_part = heating;
    };
    j.at = low;
    // Between two counts' temperatures the step is one and the heating has
    // one peak, where the sensor matches the circuit: the largest error is
    // at a count, at the range's ends or there.
    for (double end : {low, high}) weigh(end, half_step_around(end), ohms_at(end));
    double most = most_power_resistance(w);
    double peak = resistance_to_fahrenheit(c, most);
    if (peak > low && peak < high) weigh(peak, half_step_around(peak), most);
    for (int n = 1; n <= 254; ++n) {
        double t = curve.fahrenheit[n];
        if (curve.failure[n] || !(t > low && t < high)) continue;
        weigh(t, std::max(pair_half_step(n - 1), pair_half_step(n)), curve.resistance[n]);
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
                                        double dissipation, std::size_t count) {
    std::vector<bias_judgement> held;  // ascending values
    for (double bias : e96_values()) {
        wiring candidate = w;
        candidate.bias = bias;
        bias_judgement j = judge_bias(c, candidate, low, high, dissipation);
        if (j.holds) held.push_back(j);
    }
    std::vector<bias_judgement> best;
    while (best.size() < count && !held.empty()) {
        double least = std::min_element(held.begin(), held.end(), [](const bias_judgement& a, const bias_judgement& b) {
                           return a.error < b.error;
                       })->error;
        // The first within the tie is the smallest resistor.
        auto pick = std::find_if(held.begin(), held.end(), [&](const bias_judgement& j) {
            return j.error <= least + bias_tie_fahrenheit;
        });
        best.push_back(*pick);
        held.erase(pick);
    }
    return best;
}

}  // namespace thermtab
