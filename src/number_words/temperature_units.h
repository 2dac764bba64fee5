// Temperatures in the units people give them: each conversion is one or two
// double operations in the order written, as the tables' bytes depend on it.
#pragma once

namespace thermtab {

double kelvin_to_fahrenheit(double kelvin);
double celsius_to_kelvin(double celsius);
double fahrenheit_to_kelvin(double fahrenheit);

// A temperature in `unit` ('C', 'F', else kelvin) in kelvin, and the unit's
// name as messages give it.
double to_kelvin(char unit, double t);
const char* unit_name(char unit);

}  // namespace thermtab
