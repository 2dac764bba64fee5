#include "number_words/temperature_units.h"

namespace thermtab {

double kelvin_to_fahrenheit(double kelvin) { return kelvin * 1.8 - 459.67; }

double celsius_to_kelvin(double celsius) { return celsius - (-273.15); }

// Multiplies by the double nearest 5/9 rather than dividing by 1.8: the two
// differ in the last bit for some inputs.
double fahrenheit_to_kelvin(double fahrenheit) { return (fahrenheit - (-459.67)) * 0.5555555555555556; }

double to_kelvin(char unit, double t) {
    if (unit == 'C') return celsius_to_kelvin(t);
    if (unit == 'F') return fahrenheit_to_kelvin(t);
    return t;
}

const char* unit_name(char unit) { return unit == 'C' ? "°C" : unit == 'F' ? "°F" : "kelvin"; }

}  // namespace thermtab
