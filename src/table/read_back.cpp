#include "table/read_back.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "number_text/number_text.h"
#include "table/table_numbers.h"
#include "sensor/chebyshev.h"

namespace thermtab {

namespace {

// 37.943 x 24055.809477988936 x 100 / 1728: the density factor is this over
// T + 459.7.
constexpr double density_constant = 37.943 * 24055.809477988936 * 100.0 / 1728.0;

// A clamped byte bounds 1/T on one side only; these close the other side
// far beyond any sensor: 10^9 K and 0.01 K.
constexpr double least_inverse = 1e-9, most_inverse = 100.0;

// 1/T in kelvin at `fahrenheit`: what A + B L + C L^3 must be.
double inverse_kelvin(double fahrenheit) { return 1.8 / (fahrenheit + 459.67); }

struct slab {
    double u;          // ln R / scale
    double low, high;  // bounds on A + B L + C L^3
};

struct slab_rows {
    const std::vector<slab>& slabs;
    chebyshev::row operator()(std::size_t i) const {
        // |s - centre| <= half-width, as |w s - g| <= 1.
        const slab& b = slabs[i];
        double half = (b.high - b.low) / 2.0;
        return {b.u, 1.0 / half, (b.low + half) / half};
    }
};

// The bytes `c` gives, as a run with those coefficients works them out.
bool gives_every_byte(const wiring& w, const coefficients& c, std::span<const table_bytes> tables,
                      std::vector<int>& missed) {
    table_curve curve = compute_curve(c, w);
    missed.clear();
    for (int adc = 0; adc <= 255; ++adc) {
        bool wrong = false;
        for (const table_bytes& t : tables) {
            int byte = curve.failure[adc]                  ? (t.kind == table_kind::coolant ? 210 : 100)
                       : t.kind == table_kind::coolant ? coolant_byte(curve.fahrenheit[adc])
                                                       : table_integer(curve.density[adc]);
            wrong = wrong || byte != t.bytes[adc];
        }
        if (wrong) missed.push_back(adc);
    }
    return missed.empty();
}

// A double as the command line gives it back: the 17 digits parsed again.
double as_read(double value) { return std::strtod(exact_text(value).c_str(), nullptr); }

}  // namespace

byte_interval interval_of(table_kind kind, int byte) {
    if (kind == table_kind::coolant) {
        if (byte >= 255) return {215.0, std::nullopt};
        if (byte <= 0) return {std::nullopt, -39.0};
        return {byte - 40.0, byte - 39.0};
    }
    if (byte <= 0) return {density_constant - 459.7, std::nullopt};
    return {density_constant / (byte + 1.0) - 459.7, density_constant / byte - 459.7};
}

std::string interval_text(table_kind kind, const byte_interval& interval) {
    std::string text;
    auto number = [&](double v) { text += fixed_text(v, 2); };
    const char* below = kind == table_kind::coolant ? " <= T" : " < T";
    const char* above = kind == table_kind::coolant ? " < " : " <= ";
    if (interval.low && interval.high) {
        number(*interval.low);
        text.append(below).append(above);
        number(*interval.high);
    } else if (interval.low) {
        text += kind == table_kind::coolant ? "T >= " : "T > ";
        number(*interval.low);
    } else {
        text += kind == table_kind::coolant ? "T < " : "T <= ";
        number(*interval.high);
    }
    return text;
}

std::string exact_text(double value) {
    conversion digits;
    digits.kind = 'g';
    digits.precision = 17;
    std::string text;
    append_number(text, value, digits);
    return text;
}

namespace {

// The slabs of every count's bytes but those at `left_out`, each drawn in
// from its edges by `margin` of its width (of one degree at an open end).
std::vector<slab> slabs_of(const table_curve& circuit, double scale, std::span<const table_bytes> tables,
                           double margin, int left_out = -1) {
    std::vector<slab> slabs;
    for (int adc = 1; adc <= 254; ++adc) {
        if (circuit.failure[adc] || adc == left_out) continue;
        double u = std::log(circuit.resistance[adc]) / scale;
        for (const table_bytes& t : tables) {
            byte_interval in = interval_of(t.kind, t.bytes[adc]);
            double inset = (in.low && in.high ? *in.high - *in.low : 1.0) * margin;
            // A hotter temperature is a smaller 1/T.
            slabs.push_back({u, in.high ? inverse_kelvin(*in.high - inset) : least_inverse,
                             in.low ? inverse_kelvin(*in.low + inset) : most_inverse});
        }
    }
    return slabs;
}

// The coefficients deepest inside the slabs; `largest` above 1 when no
// coefficients lie inside all of them.
bool deepest(const std::vector<slab>& slabs, double scale, coefficients& c, double& largest, double x[3]) {
    slab_rows rows{slabs};
    chebyshev::row_set<slab_rows> set{rows, slabs.size()};
    chebyshev::reference ref;
    if (!chebyshev::first_reference(set, ref)) return false;
    chebyshev::solution best = chebyshev::solve(set, ref);
    if (!best.found) return false;
    std::copy(best.x, best.x + 3, x);
    c = {as_read(best.x[0]), as_read(best.x[1] / scale), as_read(best.x[2] / (scale * scale * scale))};
    largest = best.largest;
    return true;
}

// Drawn in from the intervals' edges, so that rounding at an edge cannot
// move a byte; a margin that empties a slab is too much.
constexpr double margins[] = {1e-6, 1e-3, 0.05, 0.25};

// Coefficients that give every byte but those at `left_out`, the byte the
// rest disagree with.
bool fits_without(const wiring& s, const table_curve& circuit, double scale, std::span<const table_bytes> tables,
                  int left_out, coefficients& c) {
    for (double margin : margins) {
        double largest = 0.0, x[3];
        if (!deepest(slabs_of(circuit, scale, tables, margin, left_out), scale, c, largest, x) || largest > 1.0)
            return false;
        std::vector<int> missed;
        gives_every_byte(s, c, tables, missed);
        if (missed.empty() || (missed.size() == 1 && missed[0] == left_out)) return true;
    }
    return false;
}

}  // namespace

read_back read_coefficients(const wiring& s, std::span<const table_bytes> tables) {
    table_curve circuit = circuit_curve(s);
    double scale = 1.0;
    for (int adc = 1; adc <= 254; ++adc)
        if (!circuit.failure[adc]) scale = std::max(scale, std::fabs(std::log(circuit.resistance[adc])));
    read_back result;
    coefficients c;
    double largest = 0.0, x[3];
    bool inside_all = false;  // some coefficients lie inside every byte's interval
    for (double margin : margins) {
        if (!deepest(slabs_of(circuit, scale, tables, margin), scale, c, largest, x)) return result;
        std::vector<int> missed;
        bool found = gives_every_byte(s, c, tables, missed);
        if (margin == margins[0]) inside_all = largest <= 1.0;
        if (margin == margins[0] || found || missed.size() < result.missed.size()) result = {c, found, missed, {}};
        if (found || largest > 1.0) break;  // exact, or no coefficients give every byte
    }
    if (result.found) return result;
    // One wrong byte is the likeliest fault: every count whose byte, left out
    // alone, lets all the others agree is named before anything larger is
    // tried. When the others could all be given, only the missed can be it.
    std::vector<int> candidates = result.missed;
    if (!inside_all) {
        candidates.clear();
        for (int adc = 0; adc <= 255; ++adc)
            if (!circuit.failure[adc]) candidates.push_back(adc);
    }
    for (int adc : candidates) {
        coefficients without;
        if (!fits_without(s, circuit, scale, tables, adc, without)) continue;
        if (result.alternatives.empty()) {
            result.c = without;
            gives_every_byte(s, without, tables, result.missed);
        }
        result.alternatives.push_back(adc);
    }
    if (!result.alternatives.empty() || inside_all) return result;
    if (!deepest(slabs_of(circuit, scale, tables, margins[0]), scale, c, largest, x)) return result;
    // None give every byte: leave out the byte furthest from the rest, one
    // at a time, until the others can all be given; those left out are the
    // bytes no curve through the others gives.
    std::vector<slab> slabs = slabs_of(circuit, scale, tables, 1e-6);
    while (largest > 1.0 && slabs.size() > 4) {
        std::size_t worst = 0;
        double furthest = -1.0;
        slab_rows rows{slabs};
        for (std::size_t i = 0; i < slabs.size(); ++i) {
            double r = std::fabs(chebyshev::residual(rows(i), x));
            if (r > furthest) {
                furthest = r;
                worst = i;
            }
        }
        slabs.erase(slabs.begin() + static_cast<std::ptrdiff_t>(worst));
        if (!deepest(slabs, scale, c, largest, x)) break;
    }
    std::vector<int> missed;
    bool found = gives_every_byte(s, c, tables, missed);
    if (missed.size() < result.missed.size()) result = {c, found, missed, {}};
    return result;
}

}  // namespace thermtab
