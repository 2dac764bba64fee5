// The circuit a sensor is read through: the bias resistor and what else is
// wired, and the formulas through them, count to ohms and back, the power
// the sensor takes, and the circuit's text. The request carries a wiring (the
// run's own, or the one rows were measured on); the sensor step, the table,
// the checks and the page read counts through it.
#pragma once

#include <optional>
#include <string>

namespace thermtab {

// What is wired between the sensor and the ADC besides the bias resistor;
// nothing given is the stock divider, the bias tied to the ADC reference.
struct divider_circuit {
    std::optional<double> supply;   // volts the bias resistor is tied to; default: the ADC reference
    std::optional<double> adc_ref;  // the ADC's full-scale volts; default 5
    std::optional<double> divider_top, divider_bottom;  // sensor node to pin, pin to ground
    std::optional<double> parallel;  // across the sensor
    std::optional<double> series;    // in series with it
    bool given() const { return supply || adc_ref || divider_top || parallel || series; }
};

// The bias resistor and the circuit: how a count becomes a resistance.
struct wiring {
    double bias = 2490.0;
    divider_circuit circuit;
};

// The sensor resistance at an ADC count from 1 to 254 (or between counts,
// for the half count a reading may be off by; or of another converter, whose
// full scale is `full_scale` counts; or at a pin voltage, full scale the
// reference). With the stock divider,
// bias / (255 / count - 1), in exactly those double operations; with a
// circuit given (divider_circuit), through it. A count the circuit cannot
// produce gives a resistance that is not finite and positive.
double adc_through_circuit(const wiring& w, double adc, double full_scale);
inline double adc_to_resistance(const wiring& w, double adc, double full_scale = 255.0) {
    // The stock divider, the tables' common case, inline where the table is worked out.
    if (!w.circuit.given()) return w.bias / (full_scale / adc - 1.0);
    return adc_through_circuit(w, adc, full_scale);
}

// The other way: the count (not rounded) a sensor of `resistance` ohms
// drives the pin to, through the same circuit.
double resistance_to_adc(const wiring& w, double resistance, double full_scale = 255.0);

// The power (watts) the circuit puts into a sensor of `resistance` ohms,
// and the resistance at which that is most: the circuit's own resistance
// as the sensor sees it (the bias alone on the stock divider).
double sensor_power(const wiring& w, double resistance);
double most_power_resistance(const wiring& w);

// Whether adc_to_resistance gave a resistance a sensor can have.
bool producible(const wiring& w, double resistance);

// The circuit's values as a list: "bias 2490 ohm to 5 V, ADC reference 5 V"
// and whatever else is wired.
std::string circuit_values(const wiring& w);

// The circuit as one comment line names it: every value given and the
// formula with them in place.
std::string circuit_text(const wiring& w);

// A voltage-output sender's circuit as one comment line names it.
std::string sender_text(const divider_circuit& k);

}  // namespace thermtab
