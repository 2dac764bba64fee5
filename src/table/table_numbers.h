// The numbers of a table, apart from any text: the sensor resistance at each
// ADC count through the circuit that is wired, the temperature there, and
// the two bytes. The report, the checks and the read-back all use these, so
// a byte is worked out in one place only.
#pragma once

#include <array>
#include <string>

#include "request/request.h"
#include "circuit/circuit.h"
#include "circuit/sensor_ends.h"
#include "sensor/interpolation.h"
#include "sensor/thermistor.h"

namespace thermtab {

// The resistance, the temperature (°F) and the density factor at every ADC
// count from 1 to 254, indexed by count; `failure` marks a count this
// circuit cannot produce, which the tables treat as counts 0 and 255.
struct table_curve {
    std::array<double, 256> resistance{};
    std::array<double, 256> fahrenheit{};
    std::array<double, 256> density{};  // density_factor of the temperature
    std::array<bool, 256> failure{};
    // Beyond the rows of an interpolation: the end row's temperature, held.
    std::array<bool, 256> held{};
    // The count an open or a shorted sensor reads exactly, where the circuit
    // puts it on one of 1..254 (a failure above); 0 where it does not.
    sensor_end_counts ends;
};

// Whether no count from 1 to 254 can come from the circuit: every byte
// would be a sensor failure, and nothing can be read by it.
bool reads_no_count(const table_curve& curve);

// What the wiring `w` alone gives, before any sensor: the resistance at each
// count and which counts are sensor failures (no temperatures).
table_curve circuit_curve(const wiring& w);

// The table of sensor `c` through the wiring `w`.
table_curve compute_curve(const coefficients& c, const wiring& w);

// The table of a sensor that follows its rows (--interpolate): at each count
// the resistance through the wiring (for a voltage-output sender, its volts
// through the ADC reference and the divider, kept where the resistance is),
// and the rows' temperature there.
table_curve interpolated_curve(const interpolation& rows, const request& r);

// Truncation toward zero into 64 bits, of which the low 32 are kept as a
// signed int; NaN, infinities and magnitudes of 2^63 or more give 0.
int table_integer(double value);

// The coolant byte: °F plus 40, held to 0…255 (NaN gives 0).
int coolant_byte(double fahrenheit);

// The air-density factor in percent at `fahrenheit`.
double density_factor(double fahrenheit);

}  // namespace thermtab
