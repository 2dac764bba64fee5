#include "checks/suspect_rows.h"

#include <algorithm>
#include <cmath>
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
constexpr std::size_t most_suspects = 8;
// Every single row is tried out of tables up to this size; beyond it, the
// rows the robust fit misses most.
constexpr std::size_t every_row_tried = 200;
constexpr std::size_t rows_tried = 8;
// The robust fit judges triples of this many rows spread over the table.
constexpr std::size_t robust_sample = 40;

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

// The rows in the order a robust fit misses them, most first: of the curves
// through three rows, the one whose median miss over the rows is least (it
// ignores up to half of them, so typos do not bend it).
std::vector<std::size_t> robust_order(const std::vector<calibration_point>& rows) {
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

}  // namespace

std::vector<std::string> suspect_rows(const request& s, const table_fit* whole) {
    std::vector<std::string> findings;
    const std::vector<calibration_point>& rows = s.sensor.table;
    if (s.interpolate || s.sensor.model != sensor_model::table || rows.size() < fewest_rows || rows.size() > most_typed_rows)
        return findings;
    table_fit all = whole ? *whole : fit_table(rows);
    if (!(all.largest >= search_kelvin)) return findings;
    // Up to about a third of the rows, leaving four more than the curve has coefficients.
    std::size_t most = std::clamp<std::size_t>((rows.size() - 4) / 3, 1, most_suspects);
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

    // Several: the rows the robust fit misses most, the fewest of them that
    // the curve through the rest all disowns.
    for (std::size_t m = 2; m <= most; ++m) {
        std::vector<std::size_t> out(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(m));
        table_fit rest = fit_table(rows_except(rows, out));
        if (!disowned(rows, out, rest)) continue;
        name_rows(s, out, rest, all, findings);
        return findings;
    }
    return findings;
}

}  // namespace thermtab
