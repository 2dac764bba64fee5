#include "checks/checks.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "checks/suspect_rows.h"
#include "number_words/number_words.h"
#include "request/command_line.h"
#include "number_text/number_text.h"
#include "sensor/fit.h"
#include "sensor/identify.h"
#include "sensor/thermistor.h"

namespace thermtab {

namespace {

std::string ohms(double value) { return general_text(value) + " ohm"; }

std::string degrees(double fahrenheit) { return fixed_text(fahrenheit, 2) + " °F"; }
std::string point_name(std::size_t k) { return "calibration point " + std::to_string(k + 1); }

void check_coefficients(const coefficients& s, std::vector<std::string>& findings) {
    const std::pair<const char*, double> coefficients[] = {{"A", s.A}, {"B", s.B}, {"C", s.C}};
    for (const auto& [name, value] : coefficients)
        if (!std::isfinite(value))
            findings.push_back(std::string("coefficient ") + name + " is not finite (" + general_text(value) + ")");
}

void check_inputs(const request& s, std::vector<std::string>& findings) {
    if (s.sensor.measured) {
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
    if (s.unit_given && s.sensor.measured && !s.sensor.temperatures_given)
        findings.push_back(std::string("-") + s.unit_given +
                           " was applied to the built-in calibration temperatures (no -t given): "
                           "253.15, 303.15 and 372.04 K were read as °" + s.unit_given);
}

// A table in °C or °F whose header names no unit reads as kelvin: an
// engine sensor's rows below 200 K (-99 °F) are that slip. Returns whether
// it found it.
bool check_kelvin_slip(const request& s, std::vector<std::string>& findings) {
    if (!s.sensor.kelvin_assumed || !s.sensor.measured) return false;
    std::span<const calibration_point> points = confirmation_points(s);
    std::size_t cold = 0;
    double coldest = 1e300;
    for (const calibration_point& p : points)
        if (p.temperature < 200.0) {
            ++cold;
            coldest = std::min(coldest, p.temperature);
        }
    if (cold == 0) return false;
    findings.push_back(s.sensor.table_source + ": no unit names the temperatures (no header unit, no -C or -F), so they "
                       "were read as kelvin, and " + std::to_string(cold) + " of " + std::to_string(points.size()) +
                       " rows lie below 200 K (the coldest " + general_text(coldest) +
                       " K); give -C or -F if they are in °C or °F, or name the unit in the header (T(°C))");
    return true;
}

// Rows measured both ways: each row's volts or counts against the pull-up
// the rows imply together, or the one --measured-on states.
void check_both_ways(const request& s, std::vector<std::string>& findings) {
    if (s.sensor.second_values.empty()) return;
    implied_pull_ups implied = implied_pull_ups_of(s);
    const char* what = s.sensor.second_quantity == row_quantity::volts ? "volts" : "count";
    auto band = [](const value_band& b) { return general_text(std::round(b.low)) + " to " + general_text(std::round(b.high)) + " ohm"; };
    if (s.sensor.measured_on_given) {
        double stated = s.sensor.measured_wiring->bias;
        for (std::size_t i = 0; i < implied.rows.size(); ++i)
            if (stated < implied.rows[i].low || stated > implied.rows[i].high)
                findings.push_back(s.sensor.table_source + ":" + std::to_string(s.sensor.table_lines[i]) + ": the row's " + what +
                                   " and ohms imply a pull-up of " + band(implied.rows[i]) + ", not the " +
                                   general_text(stated) + " ohm --measured-on states");
        return;
    }
    for (std::size_t i : implied.disagreeing)
        findings.push_back(s.sensor.table_source + ":" + std::to_string(s.sensor.table_lines[i]) + ": the row's " + what +
                           " and ohms imply a pull-up of " + band(implied.rows[i]) + ", but the other rows imply " +
                           band(implied.rest) + "; one of its cells is likely mistyped");
}

// -l takes the next argument whatever it is: a label that is an option of
// thermtab was most likely meant as one (-l -c writes no coolant table).
void check_label(const request& s, std::vector<std::string>& findings) {
    if (!s.label_given || !s.label || !names_an_option(*s.label)) return;
    findings.push_back("the label is \"" + quoted_text(*s.label) + "\", an option of thermtab: -l takes the next "
                       "argument as the label whatever it is, so that option was not read as one; give the label "
                       "after -l");
}

// The temperature must change the same way from every count to the next.
// Returns whether it found that it does not.
bool check_curve(const table_curve& curve, std::vector<std::string>& findings) {
    double previous = 0.0;
    int previous_adc = 0;
    int direction = 0;  // +1 rising with the count, -1 falling
    bool first = true;
    for (int adc = 1; adc <= 254; ++adc) {
        if (curve.failure[adc] || curve.held[adc]) continue;  // no temperature of its own there
        double t = curve.fahrenheit[adc];
        if (!std::isfinite(t)) {
            findings.push_back("temperature at count " + std::to_string(adc) + " is not finite (" +
                               general_text(t) + ")");
            return true;
        }
        if (!first) {
            int step = t > previous ? 1 : t < previous ? -1 : 0;
            if (step == 0) {
                findings.push_back("temperature stays flat from count " + std::to_string(previous_adc) + " to " +
                                   std::to_string(adc) + " (" + degrees(t) + ")");
                return true;
            }
            if (direction != 0 && step != direction) {
                findings.push_back(std::string("temperature is not monotonic: it ") +
                                   (direction > 0 ? "rises" : "falls") + " up to count " +
                                   std::to_string(previous_adc) + " (" + degrees(previous) + ") and " +
                                   (direction > 0 ? "falls" : "rises") + " after it");
                return true;
            }
            direction = step;
        }
        first = false;
        previous = t;
        previous_adc = adc;
    }
    return false;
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

void check_confirmation(const request& s, const coefficients& c, std::vector<std::string>& findings) {
    // Coefficients that are not finite bring every point back wrong; that
    // finding has been made already.
    if (!s.sensor.measured || !(std::isfinite(c.A) && std::isfinite(c.B) && std::isfinite(c.C))) return;
    // A fit does not pass through its points: the file states its largest error.
    if (s.sensor.model == sensor_model::table) return;
    std::span<const calibration_point> points = confirmation_points(s);
    for (std::size_t k = 0; k < points.size(); ++k) {
        const calibration_point& p = points[k];
        double input = kelvin_to_fahrenheit(p.temperature);
        double computed = resistance_to_fahrenheit(c, p.resistance);
        if (!(std::fabs(computed - input) <= 0.01))
            findings.push_back(point_name(k) + " (" + ohms(p.resistance) + ", " + degrees(input) +
                               ") comes back as " + degrees(computed));
    }
}

// The temperatures a table is for: an engine's coolant from freezing to
// boiling, its manifold air from a cold winter to hot air under the hood.
// Every sensor thermtab knows, at a bias of 1 k, 2.49 k or 10 k, puts the
// coolant range on 80 counts or more and the air range on 36 or more; a slip
// of units puts either on a handful.
struct engine_range {
    const char* table;
    double low, high;  // °F
    int fewest;        // counts below which the table cannot tell the range apart
};
constexpr engine_range coolant_range{"coolant", 32.0, 212.0, 40};
constexpr engine_range air_range{"air", -40.0, 150.0, 24};

std::string range_text(const engine_range& r) {
    return "the " + std::string(r.table) + " range, " + fixed_text(r.low, 0) + " to " + fixed_text(r.high, 0) + " °F,";
}

// The counts whose temperature lies in each range: how many, the first and
// the last; both ranges in one pass over the counts.
struct range_counts {
    int count = 0, first = 0, last = 0;
};
std::array<range_counts, 2> counts_in(const table_curve& curve, const engine_range& a, const engine_range& b) {
    std::array<range_counts, 2> in;
    for (int adc = 1; adc <= 254; ++adc) {
        if (curve.failure[adc]) continue;
        double t = curve.fahrenheit[adc];
        for (int k = 0; k < 2; ++k) {
            const engine_range& range = k == 0 ? a : b;
            if (!(t >= range.low && t <= range.high)) continue;
            if (in[k].count++ == 0) in[k].first = adc;
            in[k].last = adc;
        }
    }
    return in;
}

void check_range(const range_counts& in, const engine_range& range, std::vector<std::string>& findings) {
    const int count = in.count, first = in.first, last = in.last;
    if (count >= range.fewest) return;
    std::string where = count == 0   ? "no count"
                        : count == 1 ? "1 count (" + std::to_string(first) + ")"
                                     : std::to_string(count) + " counts (" + std::to_string(first) + " to " +
                                           std::to_string(last) + ")";
    findings.push_back(range_text(range) + " falls on " + where + " of the 254; a usable " + range.table +
                       " table spreads it over " + std::to_string(range.fewest) +
                       " or more. Usual causes: resistances or the bias in kΩ where ohms are meant "
                       "(write 10k or 10000), or a circuit option that does not match the board");
}

// Beyond the rows of an interpolation the end row's temperature is held:
// where that leaves part of the engine's range, the table cannot tell it apart.
void check_held(const table_curve& curve, const engine_range& range, std::vector<std::string>& findings) {
    double low = 0.0, high = 0.0;
    bool any = false, held = false;
    for (int adc = 1; adc <= 254; ++adc) {
        if (curve.failure[adc]) continue;
        held = held || curve.held[adc];
        double t = curve.fahrenheit[adc];
        if (!any || t < low) low = t;
        if (!any || t > high) high = t;
        any = true;
    }
    // Within a degree (a coolant byte's step) of the range's ends is as good as reaching them.
    if (!held || (low <= range.low + 1.0 && high >= range.high - 1.0)) return;
    findings.push_back("the rows reach " + degrees(low) + " to " + degrees(high) +
                       "; beyond them the table holds the end row's temperature, so part of " + range_text(range) +
                       " is held; rows that reach further would fill it");
}

// A log's table follows the curve fitted to its groups; beyond the coldest
// and hottest of them that curve is extrapolated: where that fills part of
// the engine's range, the counts it fills are named.
void check_extrapolated(const request& s, const table_curve& curve, const engine_range& range,
                        std::vector<std::string>& findings) {
    std::span<const calibration_point> rows = confirmation_points(s);
    if (rows.empty()) return;
    double coldest = kelvin_to_fahrenheit(rows.front().temperature), hottest = coldest;
    for (const calibration_point& p : rows) {
        coldest = std::min(coldest, kelvin_to_fahrenheit(p.temperature));
        hottest = std::max(hottest, kelvin_to_fahrenheit(p.temperature));
    }
    std::vector<int> colder, hotter;
    for (int adc = 1; adc <= 254; ++adc) {
        double t = curve.fahrenheit[adc];
        if (curve.failure[adc] || !(t >= range.low && t <= range.high)) continue;
        // Within a degree (a coolant byte's step) of the rows is as good as on them.
        if (t < coldest - 1.0) colder.push_back(adc);
        if (t > hottest + 1.0) hotter.push_back(adc);
    }
    if (colder.empty() && hotter.empty()) return;
    auto counts = [](const std::vector<int>& v, const char* side, double edge) {  // ascending
        return (v.size() == 1 ? "count " + std::to_string(v.front())
                              : "counts " + std::to_string(v.front()) + " to " + std::to_string(v.back())) +
               " (" + side + " than " + degrees(edge) + ")";
    };
    std::string beyond;
    if (!colder.empty()) beyond = counts(colder, "colder", coldest);
    if (!hotter.empty()) beyond += (beyond.empty() ? "" : " and ") + counts(hotter, "hotter", hottest);
    findings.push_back("the log's rows reach " + degrees(coldest) + " to " + degrees(hottest) + "; " + beyond +
                       " lie beyond them, where the table follows the curve fitted to the rows, extrapolated, so part of " +
                       range_text(range) + " was never logged; a log that reaches further would measure it");
}

// Where the circuit drives the pin to the ADC's full scale (or to zero)
// before the sensor reaches the end of its range, the sensor beyond that
// point reads as count 255 (or 0): a sensor failure to the firmware.
void check_failure_ends(const wiring& s, const coefficients& c, const table_curve& curve, const engine_range& range,
                        std::vector<std::string>& findings) {
    int low_adc = 1, high_adc = 254;
    while (low_adc < 254 && curve.failure[low_adc]) ++low_adc;
    while (high_adc > 1 && curve.failure[high_adc]) --high_adc;
    bool falls = curve.fahrenheit[high_adc] < curve.fahrenheit[low_adc];  // colder towards count 255
    for (int end : {0, 255}) {
        double r = adc_to_resistance(s, end);
        if (!(std::isfinite(r) && r > 0.0)) continue;
        double t = resistance_to_fahrenheit(c, r);
        bool colder_fails = (end == 255) == falls;  // which side of t reads as the failure count
        if (colder_fails ? !(t > range.low) : !(t < range.high)) continue;
        findings.push_back(std::string(colder_fails ? "colder" : "hotter") + " than " + degrees(t) +
                           " the sensor reads count " + std::to_string(end) +
                           ", a sensor failure to the firmware, so " + range_text(range) +
                           " is not all read; a divider to the pin (--divider) would keep the pin inside the "
                           "ADC's range");
        return;
    }
}

// Where a count steps the temperature by less than this, the sensor still
// tells the firmware's 1 °F bytes apart.
constexpr double useful_step = 2.0;

void note_unproducible_counts(const table_curve& curve, std::vector<std::string>& notes) {
    // The counts an open or a shorted sensor reads have a note of their own.
    auto unproducible = [&](int adc) {
        return curve.failure[adc] && adc != curve.ends.open && adc != curve.ends.shorted;
    };
    for (auto [adc, what] : {std::pair{curve.ends.open, "an open"}, std::pair{curve.ends.shorted, "a shorted"}})
        if (adc != 0)
            notes.push_back("count " + std::to_string(adc) + " is what " + what +
                            " sensor reads on this circuit: a sensor failure in the tables");
    int count = 0;
    std::string ranges;
    for (int adc = 1; adc <= 254; ++adc) {
        if (!unproducible(adc) || (adc > 1 && unproducible(adc - 1))) continue;
        int last = adc;
        while (last < 254 && unproducible(last + 1)) ++last;
        count += last - adc + 1;
        if (!ranges.empty()) ranges += ", ";
        ranges += last == adc ? std::to_string(adc) : std::to_string(adc) + "–" + std::to_string(last);
    }
    if (std::size_t comma = ranges.rfind(", "); comma != std::string::npos) ranges.replace(comma, 2, " and ");
    if (count > 0)
        notes.push_back(std::to_string(count) + (count == 1 ? " count (" : " counts (") + ranges +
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
                            degrees(step) + " a count; the byte cannot hold more, so the controller reads "
                            "215 °F for anything hotter: set fan and overheat thresholds below 215 °F (no bias or "
                            "sensor lifts this)");
        return;
    }
}

}  // namespace

// A fit that misses its rows by two bytes or more: the sensor follows no
// Steinhart-Hart curve well (a silicon PTC, a sender, a table rounded
// coarsely); said as a note, since published tables do this too.
constexpr double loose_fit_fahrenheit = 2.0;

std::vector<std::string> fit_notes(const request& s, bool rows_suspect, const table_fit* whole) {
    std::vector<std::string> notes;
    if (rows_suspect || s.interpolate || s.sensor.model != sensor_model::table) return notes;
    table_fit fit = whole ? *whole : fit_table(s.sensor.table);
    if (!(fit.largest * 1.8 >= loose_fit_fahrenheit) || fit.worst == no_row) return notes;
    const calibration_point& p = s.sensor.table[fit.worst];
    notes.push_back(s.sensor.table_source + ": the fit misses its rows by up to " + degrees(fit.largest * 1.8) + " (" +
                    ohms(p.resistance) + ", " + degrees(kelvin_to_fahrenheit(p.temperature)) +
                    "); --interpolate makes the table follow the rows instead");
    return notes;
}

std::vector<std::string> table_notes(const table_curve& curve, bool coolant_table) {
    std::vector<std::string> notes;
    note_unproducible_counts(curve, notes);
    if (coolant_table) note_coolant_ceiling(curve, notes);
    return notes;
}

std::vector<std::string> check_settings(const request& s, const coefficients& c, const table_curve& curve) {
    bool rows_suspect = false;
    return check_settings(s, c, curve, rows_suspect);
}

std::vector<std::string> check_settings(const request& s, const coefficients& c, const table_curve& curve,
                                        bool& rows_suspect, const table_fit* fit) {
    std::vector<std::string> findings;
    // A table that follows its rows has no coefficients, passes through every
    // row, and is no curve that rows could disagree with.
    bool curve_fitted = !s.interpolate;
    if (curve_fitted) check_coefficients(c, findings);
    check_inputs(s, findings);
    check_label(s, findings);
    check_both_ways(s, findings);
    rows_suspect = check_kelvin_slip(s, findings);
    bool degenerate = check_curve(curve, findings) ||
                      (curve_fitted && !(std::isfinite(c.A) && std::isfinite(c.B) && std::isfinite(c.C))) ||
                      (!s.voltage_output && !(std::isfinite(s.bias) && s.bias > 0.0));
    check_density(curve, findings);
    if (curve_fitted) check_confirmation(s, c, findings);
    if (curve_fitted) {
        std::vector<std::string> rows = suspect_rows(s, fit);
        rows_suspect = rows_suspect || !rows.empty();
        for (std::string& finding : rows) findings.push_back(std::move(finding));
    }
    // What the tables are for; a curve that is nonsense has been said to be.
    bool console = console_shown(s.what);
    table_choice tables = tables_of(s.what);
    if (degenerate) return findings;
    const std::array<range_counts, 2> in = counts_in(curve, coolant_range, air_range);
    for (const engine_range* range : {&coolant_range, &air_range}) {
        bool coolant = range == &coolant_range;
        if (!console && !(coolant ? tables.coolant : tables.air)) continue;
        check_range(in[coolant ? 0 : 1], *range, findings);
        if (curve_fitted) check_failure_ends(s.wired(), c, curve, *range, findings);
        if (s.interpolate) check_held(curve, *range, findings);
        if (curve_fitted && s.log) check_extrapolated(s, curve, *range, findings);
    }
    return findings;
}

}  // namespace thermtab
