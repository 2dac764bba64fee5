#include "checks/suspect_rows.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

#include "number_text/number_text.h"
#include "sensor/fit.h"
#include "sensor/thermistor.h"

namespace thermtab {

namespace {

// A typo stands out from the curve through the other rows by many times
// their own spread, while a table that merely fits the model loosely never
// stands out by more than a few times: the threshold is the table's own fit.
constexpr double search_kelvin = 0.25;  // a fit closer than this has no row worth a search
constexpr double floor_kelvin = 0.5;    // less changes a coolant byte by less than one
constexpr double factor = 8.0;          // times the other rows' largest difference
constexpr std::size_t fewest_rows = 6;  // fewer leave too little to judge by
constexpr std::size_t most_suspects = most_suspect_rows(most_typed_rows);
// Every single row is tried out of tables up to this size; beyond it, the
// rows the robust fit misses most.
constexpr std::size_t every_row_tried = 200;
constexpr std::size_t rows_tried = 8;
// The robust fit judges triples of this many rows spread over the table.
constexpr std::size_t robust_sample = 40;
// Every set of rows is tried out of tables up to this size (298 fits at 12).
constexpr std::size_t every_set_tried = 12;

std::string degrees(double fahrenheit) { return fixed_text(fahrenheit, 2) + " °F"; }
std::string ohms(double value) { return general_text(value) + " ohm"; }

double distance(const coefficients& c, const calibration_point& p) {
    return std::fabs(resistance_to_kelvin(c, p.resistance) - p.temperature);
}

std::vector<calibration_point> rows_except(const std::vector<calibration_point>& rows,
                                           const std::vector<std::size_t>& out) {
    std::vector<calibration_point> kept;
    kept.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (std::find(out.begin(), out.end(), i) == out.end()) kept.push_back(rows[i]);
    return kept;
}

// The curve exactly through three rows (1/T = A + B L + C L^3, by Cramer's
// rule); false when they do not fix one.
bool through(const calibration_point& p, const calibration_point& q, const calibration_point& r, coefficients& c) {
    double l[3] = {std::log(p.resistance), std::log(q.resistance), std::log(r.resistance)};
    double y[3] = {1.0 / p.temperature, 1.0 / q.temperature, 1.0 / r.temperature};
    double cube[3] = {l[0] * l[0] * l[0], l[1] * l[1] * l[1], l[2] * l[2] * l[2]};
    auto det = [](const double a[3], const double b[3], const double d[3]) {
        return a[0] * (b[1] * d[2] - b[2] * d[1]) - a[1] * (b[0] * d[2] - b[2] * d[0]) + a[2] * (b[0] * d[1] - b[1] * d[0]);
    };
    const double ones[3] = {1.0, 1.0, 1.0};
    double whole = det(ones, l, cube);
    if (!(std::fabs(whole) > 0.0)) return false;
    c = {det(y, l, cube) / whole, det(ones, y, cube) / whole, det(ones, l, y) / whole};
    return std::isfinite(c.A) && std::isfinite(c.B) && std::isfinite(c.C);
}

// The robust fit: of the curves through three rows of a sample spread over
// the table, the one whose median miss over the sample is least (it ignores
// up to half of them, so typos do not bend it).
coefficients robust_curve(const std::vector<calibration_point>& rows) {
    std::vector<std::size_t> sample;  // spread over the table
    std::size_t n = rows.size(), m = std::min(n, robust_sample);
    for (std::size_t k = 0; k < m; ++k) sample.push_back(k * (n - 1) / (m > 1 ? m - 1 : 1));
    sample.erase(std::unique(sample.begin(), sample.end()), sample.end());
    coefficients best{0.0, 0.0, 0.0};
    double least = INFINITY;
    // The sample's ln R and its cube, worked out once for the many curves judged.
    std::vector<double> l(sample.size()), cube(sample.size());
    for (std::size_t s = 0; s < sample.size(); ++s) {
        l[s] = std::log(rows[sample[s]].resistance);
        cube[s] = l[s] * l[s] * l[s];
    }
    std::vector<double> misses(sample.size());
    for (std::size_t i = 0; i < sample.size(); ++i)
        for (std::size_t j = i + 1; j < sample.size(); ++j)
            for (std::size_t k = j + 1; k < sample.size(); ++k) {
                coefficients c;
                if (!through(rows[sample[i]], rows[sample[j]], rows[sample[k]], c)) continue;
                for (std::size_t s = 0; s < sample.size(); ++s)
                    misses[s] = std::fabs(1.0 / (c.A + c.B * l[s] + c.C * cube[s]) - rows[sample[s]].temperature);
                auto median = misses.begin() + static_cast<std::ptrdiff_t>(misses.size() / 2);
                std::nth_element(misses.begin(), median, misses.end());
                if (*median < least) {  // NaN never wins
                    least = *median;
                    best = c;
                }
            }
    return best;
}

// The rows in the order the robust fit misses them, most first.
std::vector<std::size_t> robust_order(const std::vector<calibration_point>& rows) {
    coefficients best = robust_curve(rows);
    std::size_t n = rows.size();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::vector<double> miss(n);
    for (std::size_t i = 0; i < n; ++i) {
        miss[i] = distance(best, rows[i]);
        if (!(miss[i] >= 0.0)) miss[i] = INFINITY;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return miss[a] > miss[b]; });
    return order;
}

// Whether every row of `out` lies far off the curve through the rest: by
// the floor, and by `factor` times the rest's own largest difference.
bool disowned(const std::vector<calibration_point>& rows, const std::vector<std::size_t>& out, const table_fit& rest) {
    for (std::size_t i : out) {
        double d = distance(rest.c, rows[i]);
        if (!(d >= floor_kelvin && d >= factor * rest.largest)) return false;
    }
    return true;
}

std::string where(const request& s, std::size_t row) {
    if (!s.sensor.group_rows.empty()) return "the group at count " + std::to_string(s.sensor.table_lines[row]);
    return "line " + std::to_string(s.sensor.table_lines[row]);
}

std::string row_text(const request& s, std::size_t row) {
    if (!s.sensor.group_rows.empty()) return s.sensor.table_source + ", the group at count " + std::to_string(s.sensor.table_lines[row]) + ": ";
    return s.sensor.table_source + ":" + std::to_string(s.sensor.table_lines[row]) + ": ";
}

// The findings for rows `out`, disowned by the fit `rest` of the others.
void name_rows(const request& s, const std::vector<std::size_t>& out, const table_fit& rest, const table_fit& all,
               std::vector<std::string>& findings) {
    const std::vector<calibration_point>& rows = s.sensor.table;
    std::vector<std::size_t> sorted = out;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t row : sorted) {
        const calibration_point& p = rows[row];
        std::size_t named = out.size();
        std::string without = named == 1 ? "without it" : "without it and the other " + std::to_string(named - 1) +
                                                              (named == 2 ? " row" : " rows") + " named";
        findings.push_back(row_text(s, row) + "the row " + degrees(kelvin_to_fahrenheit(p.temperature)) + ", " +
                           ohms(p.resistance) + " is " + degrees(distance(rest.c, p) * 1.8) +
                           " off the curve through the other " + std::to_string(rows.size() - named) + " rows; " +
                           without + " the largest difference would be " + degrees(rest.largest * 1.8) +
                           " instead of " + degrees(all.largest * 1.8));
    }
}

// Rows as the findings name them: "line 3 and line 5".
std::string rows_named(const request& s, const std::vector<std::size_t>& rows) {
    std::string text;
    for (std::size_t i = 0; i < rows.size(); ++i)
        text += std::string(i == 0 ? "" : i + 1 == rows.size() ? " and " : ", ") + where(s, rows[i]);
    return text;
}

// Of a short table every set of `m` rows is tried out: the sets the curve
// through the rest disowns. Several such sets are what the rows cannot tell
// apart.
struct disowned_set {
    std::vector<std::size_t> rows;
    table_fit rest;
};
std::vector<disowned_set> disowned_sets(const std::vector<calibration_point>& rows, std::size_t m, const table_fit& all) {
    std::vector<disowned_set> found;
    // A table whose every row the fit meets within twice the floor is as
    // loose as a table measured to ±1 K may be: no set of its rows is accused.
    if (!(all.largest >= 2.0 * floor_kelvin)) return found;
    std::vector<std::size_t> out(m);
    std::function<void(std::size_t, std::size_t)> choose = [&](std::size_t from, std::size_t k) {
        if (k == m) {
            // Two rows fewer leave little to judge by: the rest must fit
            // closer than a byte can show, or a loose table's ends would be
            // judged by a curve extrapolated past them.
            table_fit rest = fit_table(rows_except(rows, out));
            if (rest.largest < floor_kelvin && disowned(rows, out, rest)) found.push_back({out, rest});
            return;
        }
        for (std::size_t i = from; i + (m - k) <= rows.size(); ++i) {
            out[k] = i;
            choose(i + 1, k + 1);
        }
    };
    choose(0, 0);
    return found;
}

// The several rows of a short table: the fewest the rest disowns, named
// when one set of them does, the candidates together when several do.
void name_short_table_sets(const request& s, std::size_t most, const table_fit& all,
                           std::vector<std::string>& findings) {
    const std::vector<calibration_point>& rows = s.sensor.table;
    for (std::size_t m = 2; m <= most; ++m) {
        std::vector<disowned_set> sets = disowned_sets(rows, m, all);
        if (sets.empty()) continue;
        if (sets.size() == 1) {
            name_rows(s, sets.front().rows, sets.front().rest, all, findings);
            return;
        }
        std::sort(sets.begin(), sets.end(), [](const disowned_set& a, const disowned_set& b) {
            return a.rest.largest < b.rest.largest;
        });
        std::string finding = s.sensor.table_source + ": " + std::to_string(m) +
                              " rows disagree with the rest, and the rows cannot tell which: any of these sets "
                              "explains it: ";
        for (std::size_t i = 0; i < sets.size(); ++i)
            finding += std::string(i == 0 ? "" : i + 1 == sets.size() ? " or " : ", ") +
                       rows_named(s, sets[i].rows) + " (" + degrees(sets[i].rest.largest * 1.8) +
                       (i == 0 ? " without them)" : ")");
        findings.push_back(finding + "; with every row the largest difference is " + degrees(all.largest * 1.8));
        return;
    }
}

// A table longer than a person types: the robust fit on a sample, one pass
// over every row for those it misses by the floor, and one fit without
// them, which must disown each: time that grows as the table does.
void name_long_table_rows(const request& s, const table_fit& all, std::vector<std::string>& findings) {
    const std::vector<calibration_point>& rows = s.sensor.table;
    coefficients robust = robust_curve(rows);
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        double d = distance(robust, rows[i]);
        if (d >= floor_kelvin || !(d >= 0.0)) out.push_back(i);
        if (out.size() > most_suspects) return;  // a loose table, not a few typos
    }
    if (out.empty()) return;
    table_fit rest = fit_table(rows_except(rows, out));
    if (disowned(rows, out, rest)) name_rows(s, out, rest, all, findings);
}

std::vector<std::string> rows_the_fit_disowns(const request& s, const table_fit& all);

// An NTC table falls in ohms as it warms: two neighbours (by temperature)
// that rise are a typo or a swapped pair, whichever the fit makes of them.
void name_rising_neighbours(const request& s, const coefficients& c, std::vector<std::string>& findings) {
    const std::vector<calibration_point>& rows = s.sensor.table;
    if (!(c.B > 0.0) || !s.sensor.group_rows.empty() || rows.size() > every_row_tried) return;
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return rows[a].temperature < rows[b].temperature; });
    for (std::size_t k = 1; k < order.size(); ++k) {
        const calibration_point &colder = rows[order[k - 1]], &hotter = rows[order[k]];
        if (!(hotter.temperature > colder.temperature && hotter.resistance > colder.resistance)) continue;
        findings.push_back(s.sensor.table_source + ": " + rows_named(s, {std::min(order[k - 1], order[k]), std::max(order[k - 1], order[k])}) + ": the ohms rise from " +
                           ohms(colder.resistance) + " at " + degrees(kelvin_to_fahrenheit(colder.temperature)) +
                           " to " + ohms(hotter.resistance) + " at " + degrees(kelvin_to_fahrenheit(hotter.temperature)) +
                           ", where this NTC table falls as it warms: one of the two is mistyped, or they are swapped");
    }
}

}  // namespace

std::vector<std::string> suspect_rows(const request& s, const table_fit* whole) {
    if (s.interpolate || s.sensor.model != sensor_model::table) return {};
    table_fit all = whole ? *whole : fit_table(s.sensor.table);
    std::vector<std::string> findings = rows_the_fit_disowns(s, all);
    // Rows the fit names already include a pair that rises.
    if (findings.empty()) name_rising_neighbours(s, all.c, findings);
    return findings;
}

namespace {

std::vector<std::string> rows_the_fit_disowns(const request& s, const table_fit& all) {
    std::vector<std::string> findings;
    const std::vector<calibration_point>& rows = s.sensor.table;
    if (rows.size() < fewest_rows) return findings;
    if (!(all.largest >= search_kelvin)) return findings;
    if (rows.size() > most_typed_rows) {
        name_long_table_rows(s, all, findings);
        return findings;
    }
    std::size_t most = most_suspect_rows(rows.size());
    std::vector<std::size_t> order = robust_order(rows);

    // One row: every row tried out (or the robust fit's worst of a long
    // table), the best of them named when the rest disowns it, with every
    // other that explains the misfit nearly as well.
    std::vector<std::size_t> tried(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(
                                                                     rows.size() <= every_row_tried ? rows.size() : rows_tried));
    std::vector<table_fit> without(tried.size());
    std::size_t best = 0;
    for (std::size_t k = 0; k < tried.size(); ++k) {
        without[k] = fit_table(rows, tried[k]);
        if (without[k].largest < without[best].largest) best = k;
    }
    if (disowned(rows, {tried[best]}, without[best])) {
        // Others that explain the misfit too, lying off the curve through the
        // rest: their going leaves at most twice the best, or a fit too close
        // to search (a short table's best can be closer than its rows' own
        // spread by chance). Where even the best leaves the rest loose (by
        // more than a byte can show), so do those that halve the misfit of
        // every row: such a table cannot tell them apart.
        bool loose = without[best].largest >= floor_kelvin;
        std::vector<std::size_t> alike;
        for (std::size_t k = 0; k < tried.size(); ++k) {
            if (k == best) continue;
            bool near = without[k].largest <= 2.0 * without[best].largest || without[k].largest < search_kelvin ||
                        (loose && without[k].largest <= all.largest / 2.0);
            if (near && distance(without[k].c, rows[tried[k]]) >= floor_kelvin) alike.push_back(k);
        }
        if (alike.empty()) {
            name_rows(s, {tried[best]}, without[best], all, findings);
            return findings;
        }
        alike.insert(alike.begin(), best);
        std::sort(alike.begin() + 1, alike.end(),
                  [&](std::size_t a, std::size_t b) { return without[a].largest < without[b].largest; });
        std::string finding = s.sensor.table_source + ": one row disagrees with the rest, and the rows cannot tell which: "
                                               "any of these explains it: ";
        for (std::size_t i = 0; i < alike.size(); ++i) {
            std::size_t k = alike[i];
            finding += std::string(i == 0 ? "" : i + 1 == alike.size() ? " or " : ", ") + where(s, tried[k]) + " (" +
                       degrees(without[k].largest * 1.8) + (i == 0 ? " without it)" : ")");
        }
        findings.push_back(finding + "; with every row the largest difference is " + degrees(all.largest * 1.8));
        return findings;
    }

    // Several: in a short table every set of rows tried out; in a longer one
    // the rows the robust fit misses most, the fewest of them that the curve
    // through the rest all disowns.
    if (rows.size() <= every_set_tried) {
        name_short_table_sets(s, most, all, findings);
        return findings;
    }
    for (std::size_t m = 2; m <= most; ++m) {
        std::vector<std::size_t> out(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(m));
        table_fit rest = fit_table(rows_except(rows, out));
        if (!disowned(rows, out, rest)) continue;
        name_rows(s, out, rest, all, findings);
        return findings;
    }
    return findings;
}

}  // namespace

}  // namespace thermtab
