#include "report/checks.h"

#include <algorithm>
#include <cmath>

#include "thermistor/fit.h"
#include "thermistor/thermistor.h"

namespace thermtab {

namespace {

std::string ohms(double value) { return general_text(value) + " ohm"; }

std::string degrees(double fahrenheit) { return fixed_text(fahrenheit, 2) + " °F"; }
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
    int previous_adc = 0;
    int direction = 0;  // +1 rising with the count, -1 falling
    bool first = true;
    for (int adc = 1; adc <= 254; ++adc) {
        if (curve.failure[adc]) continue;  // no temperature there
        double t = curve.fahrenheit[adc];
        if (!std::isfinite(t)) {
            findings.push_back("temperature at count " + std::to_string(adc) + " is not finite (" +
                               general_text(t) + ")");
            return;
        }
        if (!first) {
            int step = t > previous ? 1 : t < previous ? -1 : 0;
            if (step == 0) {
                findings.push_back("temperature stays flat from count " + std::to_string(previous_adc) + " to " +
                                   std::to_string(adc) + " (" + degrees(t) + ")");
                return;
            }
            if (direction != 0 && step != direction) {
                findings.push_back(std::string("temperature is not monotonic: it ") +
                                   (direction > 0 ? "rises" : "falls") + " up to count " +
                                   std::to_string(previous_adc) + " (" + degrees(previous) + ") and " +
                                   (direction > 0 ? "falls" : "rises") + " after it");
                return;
            }
            direction = step;
        }
        first = false;
        previous = t;
        previous_adc = adc;
    }
}

void check_density(const table_curve& curve, std::vector<std::string>& findings) {
    for (int adc = 1; adc <= 254; ++adc) {
        if (curve.failure[adc]) continue;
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

// A row of a fitted table that the rest disagrees with: a typo stands out
// from the curve through the other rows by a hundred times their own spread,
// while a table that merely fits the model loosely (a few kelvin, row after
// row) never stands out by more than a few times.
constexpr double outlier_kelvin = 1.0;     // less is a loose fit, not a typo
constexpr double outlier_factor = 20.0;    // times the other rows' largest error
constexpr std::size_t outlier_rows = 6;    // fewer leave too little to judge by
constexpr std::size_t outlier_candidates = 6;

void check_outlier(const run_settings& s, std::vector<std::string>& findings) {
    if (s.model != sensor_model::table || s.table.size() < outlier_rows) return;
    const std::vector<calibration_point>& rows = s.table;
    auto error_at = [](const run_settings& c, const calibration_point& p) {
        return std::fabs(resistance_to_kelvin(c, p.resistance) - p.temperature);
    };
    double largest = 0.0;
    for (const calibration_point& p : rows) largest = std::max(largest, error_at(s, p));
    // A row off by a kelvin pulls a minimax fit at least half as far.
    if (!(largest >= outlier_kelvin / 2.0)) return;
    // An odd row is among those where the fit reaches its largest error.
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < rows.size() && candidates.size() < outlier_candidates; ++i)
        if (ties_largest(error_at(s, rows[i]), largest)) candidates.push_back(i);
    std::size_t odd = no_row;
    double odd_distance = 0.0, rest_error = 0.0, best_ratio = 0.0;
    for (std::size_t j : candidates) {
        table_fit rest = fit_table(rows, j);
        run_settings without;
        without.A = rest.c.A;
        without.B = rest.c.B;
        without.C = rest.c.C;
        double distance = error_at(without, rows[j]);
        double ratio = distance / std::max(rest.largest, 1e-9);
        if (ratio > best_ratio) {
            best_ratio = ratio;
            odd = j;
            odd_distance = distance;
            rest_error = rest.largest;
        }
    }
    if (odd == no_row || odd_distance < outlier_kelvin || best_ratio < outlier_factor) return;
    const calibration_point& p = rows[odd];
    std::string where = s.table_source + ":" + std::to_string(s.table_lines[odd]) + ": ";
    findings.push_back(where + "the row " + degrees(kelvin_to_fahrenheit(p.temperature)) + ", " + ohms(p.resistance) +
                       " is " + degrees(odd_distance * 1.8) + " off the curve through the other " +
                       std::to_string(rows.size() - 1) + " rows; without it the largest difference would be " +
                       degrees(rest_error * 1.8) + " instead of " + degrees(largest * 1.8));
}

// Where a count steps the temperature by less than this, the sensor still
// tells the firmware's 1 °F bytes apart.
constexpr double useful_step = 2.0;

void note_unproducible_counts(const table_curve& curve, std::vector<std::string>& notes) {
    int count = 0, first = 0, last = 0;
    for (int adc = 1; adc <= 254; ++adc) {
        if (!curve.failure[adc]) continue;
        if (count++ == 0) first = adc;
        last = adc;
    }
    if (count > 0)
        notes.push_back(std::to_string(count) + (count == 1 ? " count" : " counts") + " (from " +
                        std::to_string(first) + " to " + std::to_string(last) +
                        ") cannot come from this circuit: they are sensor failures in the tables");
}

// The coolant byte holds 215 °F at most: past that, the table tops out while
// the sensor may still read well.
void note_coolant_ceiling(const table_curve& curve, std::vector<std::string>& notes) {
    for (int adc = 254; adc >= 2; --adc) {
        int hotter = adc - 1;
        if (curve.failure[adc] || curve.failure[hotter]) continue;
        if (!(curve.fahrenheit[hotter] > 215.0) || curve.fahrenheit[adc] > 215.0) continue;
        double step = std::fabs(curve.fahrenheit[hotter] - curve.fahrenheit[adc]);
        if (step < useful_step)
            notes.push_back("the coolant table tops out at 215 °F from count " + std::to_string(hotter) +
                            " on (" + degrees(curve.fahrenheit[hotter]) + "), where the sensor still reads " +
                            degrees(step) + " a count; the byte cannot hold more");
        return;
    }
}

}  // namespace

std::vector<std::string> table_notes(const table_curve& curve) {
    std::vector<std::string> notes;
    note_unproducible_counts(curve, notes);
    note_coolant_ceiling(curve, notes);
    return notes;
}

std::vector<std::string> check_settings(const run_settings& s, const table_curve& curve) {
    std::vector<std::string> findings;
    check_coefficients(s, findings);
    check_inputs(s, findings);
    check_curve(curve, findings);
    check_density(curve, findings);
    check_confirmation(s, findings);
    check_outlier(s, findings);
    return findings;
}

}  // namespace thermtab
