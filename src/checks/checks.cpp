#include "checks/checks.h"

#include <algorithm>
#include <cmath>

#include "number_text/number_text.h"
#include "sensor/fit.h"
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
    if (!s.measured || !(std::isfinite(c.A) && std::isfinite(c.B) && std::isfinite(c.C))) return;
    // A fit does not pass through its points: the file states its largest error.
    if (s.model == sensor_model::table) return;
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

// Rows of a fitted table that the rest disagrees with: a typo stands out
// from the curve through the other rows by many times their own spread,
// while a table that merely fits the model loosely (a few kelvin, row after
// row) never stands out by more than a few times. Rows are taken out one at a
// time, each the one whose going lowers the largest difference most, while
// that lowers it at all; the fewest first rows taken out that then all lie at
// least 1 K and 8 times the rest's largest difference off the curve through
// the rest are named. The manual gives the rates this was chosen by.
constexpr double outlier_search_kelvin = 0.25;  // a fit closer than this has no row worth a search
constexpr double outlier_kelvin = 1.0;          // less is a loose fit, not a typo
constexpr double outlier_factor = 8.0;          // times the other rows' largest error
constexpr std::size_t outlier_rows = 6;         // fewer leave too little to judge by
// More rows are a log, not a table somebody typed: its rows disagree by noise
// and quantisation, and the search would cost seconds (--log groups them).
constexpr std::size_t most_typed_rows = 10000;
constexpr std::size_t outlier_candidates = 6;
constexpr std::size_t most_outliers = 8;
constexpr double outlier_progress = 0.99;  // a row whose going lowers the difference by less changes nothing

double error_at(const coefficients& c, const calibration_point& p) {
    return std::fabs(resistance_to_kelvin(c, p.resistance) - p.temperature);
}

// One row taken out, and the others that would have explained as much.
struct taken_out {
    std::size_t row;
    bool first_of_two;  // taken out together with the next: neither lowered the difference alone
    std::vector<std::pair<std::size_t, double>> alternatives;  // row, largest difference without it
};

std::vector<calibration_point> rows_except(const std::vector<calibration_point>& rows,
                                           const std::vector<std::size_t>& out) {
    std::vector<calibration_point> kept;
    kept.reserve(rows.size() - out.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (std::find(out.begin(), out.end(), i) == out.end()) kept.push_back(rows[i]);
    return kept;
}

std::string row_text(const request& s, std::size_t row) {
    if (!s.group_rows.empty()) return s.table_source + ", the group at count " + std::to_string(s.table_lines[row]) + ": ";
    return s.table_source + ":" + std::to_string(s.table_lines[row]) + ": ";
}

void check_outliers(const request& s, std::vector<std::string>& findings) {
    if (s.model != sensor_model::table || s.table.size() < outlier_rows || s.table.size() > most_typed_rows) return;
    const std::vector<calibration_point>& rows = s.table;
    table_fit all = fit_table(rows);
    if (!(all.largest >= outlier_search_kelvin)) return;
    std::size_t most = std::clamp<std::size_t>((rows.size() - 4) / 3, 1, most_outliers);
    std::vector<taken_out> steps;
    std::vector<table_fit> fits;   // the fit after each step
    std::vector<std::size_t> out;  // rows taken out, by their place in `rows`
    table_fit current = all;
    while (steps.size() < most) {
        std::vector<calibration_point> kept = rows_except(rows, out);
        std::vector<std::size_t> index;  // place in `rows` of each kept row
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (std::find(out.begin(), out.end(), i) == out.end()) index.push_back(i);
        // A row worth taking out is among those where the fit misses most.
        std::size_t best = no_row;
        table_fit best_fit{};
        std::vector<std::pair<std::size_t, table_fit>> tried;
        for (std::size_t k = 0; k < kept.size() && tried.size() < outlier_candidates; ++k) {
            if (!ties_largest(error_at(current.c, kept[k]), current.largest)) continue;
            table_fit rest = fit_table(kept, k);
            tried.emplace_back(k, rest);
            if (best == no_row || rest.largest < best_fit.largest) {
                best = k;
                best_fit = rest;
            }
        }
        if (best != no_row && best_fit.largest <= current.largest * outlier_progress) {
            // Others that would have explained about as much: half the difference gone.
            taken_out step{index[best], false, {}};
            for (const auto& [k, rest] : tried)
                if (k != best && rest.largest <= current.largest / 2.0 && error_at(rest.c, kept[k]) >= outlier_kelvin)
                    step.alternatives.emplace_back(index[k], rest.largest);
            steps.push_back(step);
            fits.push_back(best_fit);
            out.push_back(index[best]);
            current = best_fit;
            continue;
        }
        // Two rows wrong the same way hide each other from a minimax fit:
        // the curve shifts to halve both. Take out two together.
        std::size_t first = no_row, second = no_row;
        for (std::size_t a = 0; a < tried.size(); ++a) {
            std::vector<calibration_point> without_a = kept;
            without_a.erase(without_a.begin() + static_cast<std::ptrdiff_t>(tried[a].first));
            for (std::size_t b = a + 1; b < tried.size(); ++b) {
                table_fit rest = fit_table(without_a, tried[b].first - 1);  // b comes after a
                if (first == no_row || rest.largest < best_fit.largest) {
                    first = tried[a].first;
                    second = tried[b].first;
                    best_fit = rest;
                }
            }
        }
        if (first == no_row || !(best_fit.largest <= current.largest * outlier_progress) || steps.size() + 2 > most) break;
        steps.push_back({index[first], true, {}});
        steps.push_back({index[second], false, {}});
        fits.push_back(best_fit);
        fits.push_back(best_fit);
        out.push_back(index[first]);
        out.push_back(index[second]);
        current = best_fit;
    }
    // The fewest rows that the curve through all the others disowns.
    std::size_t named = 0;
    for (std::size_t m = 1; m <= steps.size() && named == 0; ++m) {
        bool disowned = !steps[m - 1].first_of_two;
        for (std::size_t i = 0; i < m; ++i) {
            double distance = error_at(fits[m - 1].c, rows[steps[i].row]);
            disowned = disowned && distance >= outlier_kelvin && distance >= outlier_factor * fits[m - 1].largest;
        }
        if (disowned) named = m;
    }
    if (named == 0) return;
    const table_fit& rest = fits[named - 1];
    std::string instead = " instead of " + degrees(all.largest * 1.8);
    for (std::size_t i = 0; i < named; ++i) {
        const taken_out& step = steps[i];
        const calibration_point& p = rows[step.row];
        if (named == 1 && !step.alternatives.empty()) {
            // The rows agree too little to tell which of these is wrong.
            const char* word = s.group_rows.empty() ? " line " : " the group at count ";
            std::string finding = s.table_source + ": one row disagrees with the rest, and any of these explains it:" + word +
                                  std::to_string(s.table_lines[step.row]) + " (" + degrees(rest.largest * 1.8) +
                                  " without it)";
            for (std::size_t k = 0; k < step.alternatives.size(); ++k)
                finding += std::string(k + 1 == step.alternatives.size() ? " or" : ",") + word +
                           std::to_string(s.table_lines[step.alternatives[k].first]) + " (" +
                           degrees(step.alternatives[k].second * 1.8) + ")";
            findings.push_back(finding + "; with every row the largest difference is " + degrees(all.largest * 1.8));
            return;
        }
        std::string without = named == 1 ? "without it" : "without it and the other " + std::to_string(named - 1) +
                                                              (named == 2 ? " row" : " rows") + " named";
        findings.push_back(row_text(s, step.row) + "the row " + degrees(kelvin_to_fahrenheit(p.temperature)) + ", " +
                           ohms(p.resistance) + " is " + degrees(error_at(rest.c, p) * 1.8) +
                           " off the curve through the other " + std::to_string(rows.size() - named) + " rows; " +
                           without + " the largest difference would be " + degrees(rest.largest * 1.8) + instead);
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

void check_range(const table_curve& curve, const engine_range& range, std::vector<std::string>& findings) {
    int count = 0, first = 0, last = 0;
    for (int adc = 1; adc <= 254; ++adc) {
        double t = curve.fahrenheit[adc];
        if (curve.failure[adc] || !(t >= range.low && t <= range.high)) continue;
        if (count++ == 0) first = adc;
        last = adc;
    }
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
    int count = 0;
    std::string ranges;
    for (int adc = 1; adc <= 254; ++adc) {
        if (!curve.failure[adc] || (adc > 1 && curve.failure[adc - 1])) continue;
        int last = adc;
        while (last < 254 && curve.failure[last + 1]) ++last;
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
                            degrees(step) + " a count; the byte cannot hold more");
        return;
    }
}

}  // namespace

// A fit that misses its rows by two bytes or more: the sensor follows no
// Steinhart-Hart curve well (a silicon PTC, a sender, a table rounded
// coarsely); said as a note, since published tables do this too.
constexpr double loose_fit_fahrenheit = 2.0;

std::vector<std::string> fit_notes(const request& s) {
    std::vector<std::string> notes;
    if (s.interpolate || s.model != sensor_model::table || s.table.size() > most_typed_rows) return notes;
    table_fit fit = fit_table(s.table);
    if (!(fit.largest * 1.8 >= loose_fit_fahrenheit) || fit.worst == no_row) return notes;
    const calibration_point& p = s.table[fit.worst];
    notes.push_back(s.table_source + ": the fit misses its rows by up to " + degrees(fit.largest * 1.8) + " (" +
                    ohms(p.resistance) + ", " + degrees(kelvin_to_fahrenheit(p.temperature)) +
                    "); --interpolate makes the table follow the rows instead");
    return notes;
}

std::vector<std::string> table_notes(const table_curve& curve) {
    std::vector<std::string> notes;
    note_unproducible_counts(curve, notes);
    note_coolant_ceiling(curve, notes);
    return notes;
}

std::vector<std::string> check_settings(const request& s, const coefficients& c, const table_curve& curve) {
    std::vector<std::string> findings;
    // A table that follows its rows has no coefficients, passes through every
    // row, and is no curve that rows could disagree with.
    bool curve_fitted = !s.interpolate;
    if (curve_fitted) check_coefficients(c, findings);
    check_inputs(s, findings);
    bool degenerate = check_curve(curve, findings) ||
                      (curve_fitted && !(std::isfinite(c.A) && std::isfinite(c.B) && std::isfinite(c.C))) ||
                      (!s.voltage_output && !(std::isfinite(s.bias) && s.bias > 0.0));
    check_density(curve, findings);
    if (curve_fitted) check_confirmation(s, c, findings);
    if (curve_fitted) check_outliers(s, findings);
    // What the tables are for; a curve that is nonsense has been said to be.
    bool console = s.console_enabled && !s.check;
    for (const engine_range* range : {&coolant_range, &air_range}) {
        bool shown = console || (range == &coolant_range ? s.cts : s.iat);
        if (degenerate || !shown) continue;
        check_range(curve, *range, findings);
        if (curve_fitted) check_failure_ends(s.wired(), c, curve, *range, findings);
        if (s.interpolate) check_held(curve, *range, findings);
        if (curve_fitted && s.log) check_extrapolated(s, curve, *range, findings);
    }
    return findings;
}

}  // namespace thermtab
