#include "table/table_numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "number_text/number_text.h"
#include "sensor/thermistor.h"

namespace thermtab {

int table_integer(double value) {
    if (!(std::fabs(value) < 9223372036854775808.0)) return 0;  // 2^63; also NaN
    auto wide = static_cast<std::int64_t>(value);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide)));
}

int coolant_byte(double fahrenheit) {
    double v = fahrenheit;
    if (fahrenheit > 215.0) v = 215.0;
    if (!(fahrenheit >= -40.0)) v = -40.0;  // NaN lands here too
    return table_integer(v - (-40.0));
}

double density_factor(double fahrenheit) {
    // 24055.809477988936 is the double nearest 1 / 0.00004157.
    return 37.943 / ((fahrenheit - (-459.7)) * 1728.0) * 24055.809477988936 * 100.0;
}

namespace {

// An open or a shorted sensor is a failure wherever the circuit puts it,
// however close to finite the arithmetic there comes out.
void mark_sensor_ends(table_curve& curve, const wiring& w) {
    if (!w.circuit.given()) return;  // the stock divider's are counts 255 and 0
    curve.ends = sensor_end_counts_of(w);
    for (int adc : {curve.ends.open, curve.ends.shorted})
        if (adc != 0) curve.failure[adc] = true;
}

}  // namespace

bool reads_no_count(const table_curve& curve) {
    return std::all_of(curve.failure.begin() + 1, curve.failure.end() - 1, [](bool f) { return f; });
}

table_curve interpolated_curve(const interpolation& rows, const request& r) {
    table_curve curve;
    curve.failure[0] = curve.failure[255] = true;
    if (!r.voltage_output) mark_sensor_ends(curve, r.wired());
    const divider_circuit& k = r.circuit;
    for (int adc = 1; adc <= 254; ++adc) {
        double value;
        if (r.voltage_output) {
            double pin = k.adc_ref.value_or(5.0) * adc / 255.0;
            value = k.divider_top ? pin * (*k.divider_top + *k.divider_bottom) / *k.divider_bottom : pin;
        } else {
            value = adc_to_resistance(r.wired(), adc);
            curve.failure[adc] = curve.failure[adc] || !producible(r.wired(), value);
            if (curve.failure[adc]) continue;
        }
        curve.resistance[adc] = value;
        double x = rows.x_of(value);
        curve.held[adc] = rows.outside(x);
        curve.fahrenheit[adc] = kelvin_to_fahrenheit(rows.kelvin_at(x));
        curve.density[adc] = density_factor(curve.fahrenheit[adc]);
    }
    return curve;
}

namespace {

// The curve through the wiring, and through the sensor `c` where one is given:
// one pass over the counts, as the usage example's run is timed whole.
table_curve curve_through(const coefficients* c, const wiring& s) {
    table_curve curve;
    curve.failure[0] = curve.failure[255] = true;
    for (int adc = 1; adc <= 254; ++adc) {
        curve.resistance[adc] = adc_to_resistance(s, adc);
        curve.failure[adc] = !producible(s, curve.resistance[adc]);
        if (curve.failure[adc] || !c) continue;
        curve.fahrenheit[adc] = resistance_to_fahrenheit(*c, curve.resistance[adc]);
        curve.density[adc] = density_factor(curve.fahrenheit[adc]);
    }
    mark_sensor_ends(curve, s);  // after the pass: the stock divider's run pays nothing for it
    return curve;
}

}  // namespace

table_curve circuit_curve(const wiring& s) { return curve_through(nullptr, s); }

table_curve compute_curve(const coefficients& c, const wiring& s) { return curve_through(&c, s); }

}  // namespace thermtab
