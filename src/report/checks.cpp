#include "report/checks.h"

#include <cmath>

#include "thermistor/thermistor.h"

namespace thermtab {

namespace {

std::string ohms(double value) { return general_text(value) + " ohm"; }

std::string degrees(double fahrenheit) {
    conversion conv;
    conv.precision = 2;
    std::string text;
    append_number(text, fahrenheit, conv);
    return text + " °F";
}
std::string point_name(std::size_t k) { return "calibration point " + std::to_string(k + 1); }

void check_coefficients(const run_settings& s, std::vector<std::string>& findings) {
    const std::pair<const char*, double> coefficients[] = {{"A", s.A}, {"B", s.B}, {"C", s.C}};
    for (const auto& [name, value] : coefficients)
        if (!std::isfinite(value))
            findings.push_back(std::string("coefficient ") + name + " is not finite (" + general_text(value) + ")");
}

void check_inputs(const run_settings& s, std::vector<std::string>& findings) {
    if (s.measured) {
        std::span<const calibration_point> points = confirmation_points(s);
        for (std::size_t k = 0; k < points.size(); ++k) {
            const calibration_point& p = points[k];
            if (!(p.temperature > 0.0))
                findings.push_back(point_name(k) + ": temperature " + general_text(p.temperature) +
                                   " K is at or below absolute zero");
            if (!(p.resistance > 0.0))
                findings.push_back(point_name(k) + ": resistance " + ohms(p.resistance) + " is not positive");
        }
    }
    if (!(std::isfinite(s.bias) && s.bias > 0.0))
        findings.push_back("bias resistor " + ohms(s.bias) + " is not a finite positive number");
    // Only a solve reads the built-in temperatures: -r without -t.
    if (s.unit_given && s.measured && !s.temperatures_given)
        findings.push_back(std::string("-") + s.unit_given +
                           " was applied to the built-in calibration temperatures (no -t given): "
                           "253.15, 303.15 and 372.04 K were read as °" + s.unit_given);
}

// The temperature must change the same way from every count to the next.
void check_curve(const table_curve& curve, std::vector<std::string>& findings) {
    double previous = 0.0;
    int direction = 0;  // +1 rising with the count, -1 falling
    for (int adc = 1; adc <= 254; ++adc) {
        double t = curve.fahrenheit[adc];
        if (!std::isfinite(t)) {
            findings.push_back("temperature at count " + std::to_string(adc) + " is not finite (" +
                               general_text(t) + ")");
            return;
        }
        if (adc > 1) {
            int step = t > previous ? 1 : t < previous ? -1 : 0;
            if (step == 0) {
                findings.push_back("temperature stays flat from count " + std::to_string(adc - 1) + " to " +
                                   std::to_string(adc) + " (" + degrees(t) + ")");
                return;
            }
            if (direction != 0 && step != direction) {
                findings.push_back(std::string("temperature is not monotonic: it ") +
                                   (direction > 0 ? "rises" : "falls") + " up to count " + std::to_string(adc - 1) +
                                   " (" + degrees(previous) + ") and " + (direction > 0 ? "falls" : "rises") +
                                   " after it");
                return;
            }
            direction = step;
        }
        previous = t;
    }
}

void check_density(const table_curve& curve, std::vector<std::string>& findings) {
    for (int adc = 1; adc <= 254; ++adc) {
        int byte = table_integer(curve.density[adc]);
        if (byte < 0 || byte > 255) {
            findings.push_back("air-density byte at count " + std::to_string(adc) + " is " + std::to_string(byte) +
                               ", outside 0..255");
            return;
        }
    }
}

void check_confirmation(const run_settings& s, std::vector<std::string>& findings) {
    // Coefficients that are not finite bring every point back wrong; that
    // finding has been made already.
    if (!s.measured || !(std::isfinite(s.A) && std::isfinite(s.B) && std::isfinite(s.C))) return;
    // A fit does not pass through its points: the file states its largest error.
    if (s.model == sensor_model::table) return;
    std::span<const calibration_point> points = confirmation_points(s);
    for (std::size_t k = 0; k < points.size(); ++k) {
        const calibration_point& p = points[k];
        double input = kelvin_to_fahrenheit(p.temperature);
        double computed = resistance_to_fahrenheit(s, p.resistance);
        if (!(std::fabs(computed - input) <= 0.01))
            findings.push_back(point_name(k) + " (" + ohms(p.resistance) + ", " + degrees(input) +
                               ") comes back as " + degrees(computed));
    }
}

}  // namespace

std::vector<std::string> check_settings(const run_settings& s, const table_curve& curve) {
    std::vector<std::string> findings;
    check_coefficients(s, findings);
    check_inputs(s, findings);
    check_curve(curve, findings);
    check_density(curve, findings);
    check_confirmation(s, findings);
    return findings;
}

}  // namespace thermtab
