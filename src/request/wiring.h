// How a count becomes a resistance: the bias resistor and the circuit as
// wired, and the formula through them. The request carries a wiring (the
// run's own, or the one rows were measured on); the table and the checks
// read counts through it.
#pragma once

#include <string>

#include "request/request.h"

namespace thermtab {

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

}  // namespace thermtab
