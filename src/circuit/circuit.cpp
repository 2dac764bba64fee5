#include "circuit/circuit.h"

#include <cmath>

#include "number_text/number_text.h"

namespace thermtab {

// The count sets the pin's voltage, ref x n / 255. A divider (top, bottom)
// puts the sensor node at pin x (top + bottom) / bottom, and the current
// through the bias resistor, (supply - node) / bias, flows to ground through
// the divider chain and the sensor's branch: the series resistor, then the
// sensor with the parallel one across it.
double adc_through_circuit(const wiring& s, double adc, double full_scale) {
    const divider_circuit& c = s.circuit;
    double ref = c.adc_ref.value_or(5.0);
    double ratio = full_scale / adc;  // supply / node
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

namespace {

// The sensor's branch from the node to ground: the series resistor, then the
// sensor with the parallel one across it; and the node's voltage with it.
struct branch_voltages {
    double node = 0.0, sensor = 0.0;
};

branch_voltages voltages_at(const wiring& s, double resistance) {
    const divider_circuit& c = s.circuit;
    double sensed = c.parallel ? 1.0 / (1.0 / resistance + 1.0 / *c.parallel) : resistance;
    double branch = sensed + c.series.value_or(0.0);
    double load = branch;
    if (c.divider_top) load = 1.0 / (1.0 / load + 1.0 / (*c.divider_top + *c.divider_bottom));
    double supply = c.supply.value_or(c.adc_ref.value_or(5.0));
    branch_voltages v;
    v.node = supply * load / (load + s.bias);
    v.sensor = v.node * sensed / branch;
    return v;
}

}  // namespace

double resistance_to_adc(const wiring& s, double resistance, double full_scale) {
    const divider_circuit& c = s.circuit;
    double pin = voltages_at(s, resistance).node;
    if (c.divider_top) pin = pin * *c.divider_bottom / (*c.divider_top + *c.divider_bottom);
    return full_scale * pin / c.adc_ref.value_or(5.0);
}

double sensor_power(const wiring& s, double resistance) {
    double v = voltages_at(s, resistance).sensor;
    return v * v / resistance;
}

// The sensor sees the bias (and the divider chain across the node) through
// the series resistor, with the parallel one across its own terminals.
double most_power_resistance(const wiring& s) {
    const divider_circuit& c = s.circuit;
    double source = s.bias;
    if (c.divider_top) source = 1.0 / (1.0 / source + 1.0 / (*c.divider_top + *c.divider_bottom));
    source += c.series.value_or(0.0);
    if (c.parallel) source = 1.0 / (1.0 / source + 1.0 / *c.parallel);
    return source;
}

bool producible(const wiring& s, double resistance) {
    return !s.circuit.given() || (std::isfinite(resistance) && resistance > 0.0);
}

std::string circuit_values(const wiring& s) {
    const divider_circuit& c = s.circuit;
    std::string values;
    double ref = c.adc_ref.value_or(5.0);
    auto add = [&](const std::string& value) { values += (values.empty() ? "" : ", ") + value; };
    add("bias " + general_text(s.bias) + " ohm to " + general_text(c.supply.value_or(ref)) + " V");
    add("ADC reference " + general_text(ref) + " V");
    if (c.divider_top)
        add("divider " + general_text(*c.divider_top) + " ohm to the pin, " + general_text(*c.divider_bottom) +
            " ohm to ground");
    if (c.series) add(general_text(*c.series) + " ohm in series");
    if (c.parallel) add(general_text(*c.parallel) + " ohm across the sensor");
    return values;
}

std::string circuit_text(const wiring& s) {
    const divider_circuit& c = s.circuit;
    std::string formula = general_text(s.bias) + "/(255/n";
    double ref = c.adc_ref.value_or(5.0);
    if (c.supply || c.adc_ref) formula += "*(" + general_text(c.supply.value_or(ref)) + "/" + general_text(ref) + ")";
    if (c.divider_top) {
        std::string chain = general_text(*c.divider_top + *c.divider_bottom);
        formula += "*(" + general_text(*c.divider_bottom) + "/" + chain + ") - 1)";
        formula = "1/(1/(" + formula + ") - 1/" + chain + ")";
    } else {
        formula += " - 1)";
    }
    if (c.series) formula += " - " + general_text(*c.series);
    if (c.parallel) formula = "1/(1/(" + formula + ") - 1/" + general_text(*c.parallel) + ")";
    return "Circuit: " + circuit_values(s) + "; R at count n = " + formula;
}

std::string sender_text(const divider_circuit& k) {
    std::string text = "Sender: ADC reference " + general_text(k.adc_ref.value_or(5.0)) + " V";
    if (k.divider_top)
        text += ", divider " + general_text(*k.divider_top) + " ohm to the pin, " + general_text(*k.divider_bottom) +
                " ohm to ground";
    return text + "; volts at count n = " + general_text(k.adc_ref.value_or(5.0)) + "*n/255" +
           (k.divider_top ? "*(" + general_text(*k.divider_top + *k.divider_bottom) + "/" +
                                general_text(*k.divider_bottom) + ")"
                          : std::string());
}

}  // namespace thermtab
