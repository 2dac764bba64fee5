#include "table/table_numbers.h"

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

// The count sets the pin's voltage, ref x n / 255. A divider (top, bottom)
// puts the sensor node at pin x (top + bottom) / bottom, and the current
// through the bias resistor, (supply - node) / bias, flows to ground through
// the divider chain and the sensor's branch: the series resistor, then the
// sensor with the parallel one across it.
double adc_to_resistance(const wiring& s, double adc) {
    const divider_circuit& c = s.circuit;
    if (!c.given()) return s.bias / (255.0 / adc - 1.0);
    double ref = c.adc_ref.value_or(5.0);
    double ratio = 255.0 / adc;  // supply / node
    if (c.supply || c.adc_ref) ratio = ratio * (c.supply.value_or(ref) / ref);
    double chain = 0.0;
    if (c.divider_top) {
        chain = *c.divider_top + *c.divider_bottom;
        ratio = ratio * (*c.divider_bottom / chain);
    }
    double load = s.bias / (ratio - 1.0);  // everything from the node to ground
    if (c.divider_top) load = 1.0 / (1.0 / load - 1.0 / chain);
    if (c.series) load = load - *c.series;
    if (c.parallel) load = 1.0 / (1.0 / load - 1.0 / *c.parallel);
    return load;
}

bool producible(const wiring& s, double resistance) {
    return !s.circuit.given() || (std::isfinite(resistance) && resistance > 0.0);
}

std::string circuit_text(const wiring& s) {
    const divider_circuit& c = s.circuit;
    std::string values, formula = general_text(s.bias) + "/(255/n";
    double ref = c.adc_ref.value_or(5.0);
    auto add = [&](const std::string& value) { values += (values.empty() ? "" : ", ") + value; };
    add("bias " + general_text(s.bias) + " ohm to " + general_text(c.supply.value_or(ref)) + " V");
    add("ADC reference " + general_text(ref) + " V");
    if (c.supply || c.adc_ref) formula += "*(" + general_text(c.supply.value_or(ref)) + "/" + general_text(ref) + ")";
    if (c.divider_top) {
        std::string chain = general_text(*c.divider_top + *c.divider_bottom);
        add("divider " + general_text(*c.divider_top) + " ohm to the pin, " + general_text(*c.divider_bottom) +
            " ohm to ground");
        formula += "*(" + general_text(*c.divider_bottom) + "/" + chain + ") - 1)";
        formula = "1/(1/(" + formula + ") - 1/" + chain + ")";
    } else {
        formula += " - 1)";
    }
    if (c.series) {
        add(general_text(*c.series) + " ohm in series");
        formula += " - " + general_text(*c.series);
    }
    if (c.parallel) {
        add(general_text(*c.parallel) + " ohm across the sensor");
        formula = "1/(1/(" + formula + ") - 1/" + general_text(*c.parallel) + ")";
    }
    return "Circuit: " + values + "; R at count n = " + formula;
}

table_curve compute_curve(const coefficients& c, const wiring& s) {
    table_curve curve;
    curve.failure[0] = curve.failure[255] = true;
    for (int adc = 1; adc <= 254; ++adc) {
        curve.resistance[adc] = adc_to_resistance(s, adc);
        curve.failure[adc] = !producible(s, curve.resistance[adc]);
        if (curve.failure[adc]) continue;
        curve.fahrenheit[adc] = resistance_to_fahrenheit(c, curve.resistance[adc]);
        curve.density[adc] = density_factor(curve.fahrenheit[adc]);
    }
    return curve;
}

}  // namespace thermtab
