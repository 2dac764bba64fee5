/*
 * Builds the console texts of --tolerance and --suggest-bias from the sensor's coefficients and
 * the request's circuit. tolerance_report takes one band per count from tolerance_bands and prints
 * the tolerances, the nearest count to six temperatures, the worst step, where the tolerance is
 * full, the open counts, and then a row for each of counts 1 to 254. suggest_bias_report ranks
 * biases with best_biases, prints the best rows, and then judges the current bias with judge_bias.
 * Each one takes its own action out of r.what with std::get, so the request must hold that action;
 * any other alternative throws std::bad_variant_access.
 */
#include "report/trust_report.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "number_text/number_text.h"
#include "number_words/temperature_units.h"
#include "circuit/circuit.h"
#include "table/trust.h"

namespace thermtab {

namespace {

// Two decimals and no unit; every caller appends "°F" itself.
std::string fahrenheit(double value) { return fixed_text(value, 2); }

// "x %" of a fraction, as given.
std::string percent(double fraction) { return general_text(fraction * 100.0) + " %"; }

// What the band does not hold, for the circuit as wired.
std::string left_out(const divider_circuit& k) {
    std::vector<std::string> parts;
    // A missing --adc-ref counts as 5 V, so a supply of 5 with no reference cancels and is left
    // out of the list.
    if (k.supply && *k.supply != k.adc_ref.value_or(5.0))
        parts.push_back("the supply and the ADC reference, which differ here (their error does not cancel)");
    if (k.divider_top) parts.push_back("the divider's resistors");
    if (k.parallel) parts.push_back("the resistor across the sensor");
    if (k.series) parts.push_back("the resistor in series");
    // Only reached when there is no separate supply and no divider, parallel or series resistor.
    if (parts.empty()) return "the bias is tied to the ADC reference, so their voltage cancels; nothing else is wired";
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text + " (their tolerances are not in it)";
}

// A side of a band: its temperature, or "open" where it has no bound.
std::string side(bool open, double value) { return open ? "open" : fahrenheit(value); }

// Counts as runs: "1 to 3, 250 and 254".
std::string count_runs(const std::vector<int>& counts) {
    std::vector<std::string> runs;
    // Counts must arrive ascending, as the callers push them in count order; {1,2,3,250,254} gives
    // "1 to 3, 250 and 254".
    for (std::size_t i = 0; i < counts.size();) {
        std::size_t j = i;
        while (j + 1 < counts.size() && counts[j + 1] == counts[j] + 1) ++j;
        runs.push_back(j == i ? std::to_string(counts[i]) : std::to_string(counts[i]) + " to " + std::to_string(counts[j]));
        i = j + 1;
    }
    std::string text;
    for (std::size_t i = 0; i < runs.size(); ++i)
        text += (i == 0 ? "" : i + 1 == runs.size() ? " and " : ", ") + runs[i];
    return text;
}

// The unit the range of --suggest-bias was given in: a temperature, and a
// difference of temperatures, from °F.
struct shown_unit {
    char unit;
    std::string temperature(double f) const {
        // °C is taken through kelvin minus 273.15; any unit other than 'C' or 'K' is left as °F.
        double value = unit == 'C' ? fahrenheit_to_kelvin(f) - 273.15 : unit == 'K' ? fahrenheit_to_kelvin(f) : f;
        return fixed_text(value, 2);
    }
    // A difference of 9 °F shows as 5.00 in °C or K, since those degrees are 1.8 times larger;
    // only the temperature itself needs an offset.
    std::string difference(double f) const { return fixed_text(unit == 'F' ? f : f / 1.8, 2); }
    std::string name() const { return unit == 'C' ? "°C" : unit == 'K' ? "K" : "°F"; }
};

}  // namespace

std::string tolerance_report(const request& r, const coefficients& c, const table_curve& curve) {
    const std::array<double, 3>& t = std::get<tolerance_action>(r.what).tolerances;
    tolerances tol{t[0], t[1], t[2]};
    // Indexed by count; every loop below reads counts 1 to 254 only.
    std::array<count_band, 256> bands = tolerance_bands(c, r.wired(), curve, tol);
    double b25_85 = curve_beta(c);
    std::string text = "# thermtab: how far each count can be trusted\n";
    text += "# sensor: R25 ±" + percent(tol.r25) + ", B ±" + percent(tol.beta) + " (the curve's B25/85 is " +
            fixed_text(b25_85, 1) + " K); bias resistor " + general_text(r.bias) + " ohm ±" + percent(tol.bias) +
            "; half a count either side\n";
    text += "# a count's band: the true temperatures that can produce it, the sensor's tolerance taken at the true "
            "temperature\n";
    text += "# not in the band: " + left_out(r.circuit) + "\n";
    text += "# where the engine reads most (the count nearest each temperature, its band):\n";
    for (double target : {32.0, 68.0, 104.0, 140.0, 176.0, 212.0}) {
        // Zero means no count found yet, because count 0 is never a candidate.
        int nearest = 0;
        for (int adc = 1; adc <= 254; ++adc)
            if (!bands[adc].failure &&
                (nearest == 0 || std::fabs(bands[adc].temperature - target) < std::fabs(bands[nearest].temperature - target)))
                nearest = adc;
        // No usable count for this target means none exists for the next target either, so the
        // list stops here.
        if (nearest == 0) break;
        const count_band& b = bands[nearest];
        // Printed as distances from the count's own temperature: 68.00 with a lowest of 65.50
        // gives "-2.50".
        std::string below = b.open_low ? "open" : "-" + fahrenheit(b.temperature - b.lowest);
        std::string above = b.open_high ? "open" : "+" + fahrenheit(b.highest - b.temperature);
        text += "#   " + general_text(target) + " °F: count " + std::to_string(nearest) + ", " + fahrenheit(b.temperature) +
                " °F, " + side(b.open_low, b.lowest) + " to " + side(b.open_high, b.highest) + " °F (" + below + "/" +
                above + ")\n";
    }
    int worst = 0;
    std::vector<int> open_low, open_high;
    for (int adc = 1; adc <= 254; ++adc) {
        if (bands[adc].failure) continue;
        if (bands[adc].open_low) open_low.push_back(adc);
        if (bands[adc].open_high) open_high.push_back(adc);
        // Count 254 still has its open sides recorded above, but it has no neighbour to form a
        // step with.
        if (adc == 254) continue;
        const count_band &a = bands[adc], &b = bands[adc + 1];
        if (b.failure) continue;
        // Both counts of the pair must lie in 32 to 212 °F, so a steep end outside the engine's
        // range never counts as the worst.
        if (!(a.temperature >= 32.0 && a.temperature <= 212.0 && b.temperature >= 32.0 && b.temperature <= 212.0)) continue;
        // The step stored at count adc is compared, and the reported pair is adc and adc + 1.
        if (worst == 0 || a.step > bands[worst].step) worst = adc;
    }
    if (worst != 0)
        text += "# resolution (the worst step between 32 and 212 °F, not the band): " + fahrenheit(bands[worst].step) +
                " °F, counts " + std::to_string(worst) + " and " + std::to_string(worst + 1) + "\n";
    // Where the tolerance reaches 100 % is said when it bears on the table:
    // within the counts' temperatures, or where it left a band open.
    full_tolerance full = where_tolerance_is_full(tol, b25_85);
    // If every count is a failure these stay crossed, so no temperature lies between them and only
    // an open side can make a line bear.
    double coldest = 1e300, hottest = -1e300;
    for (int adc = 1; adc <= 254; ++adc)
        if (!bands[adc].failure) {
            coldest = std::min(coldest, bands[adc].temperature);
            hottest = std::max(hottest, bands[adc].temperature);
        }
    auto bears = [&](double kelvin, const std::vector<int>& open) {
        double f = kelvin_to_fahrenheit(kelvin);
        // A kelvin value of 0 or less is taken to mean there is no such point, so nothing is said.
        return kelvin > 0.0 && ((f >= coldest && f <= hottest) || !open.empty());
    };
    if (bears(full.cold, open_low))
        text += "# colder than " + fahrenheit(kelvin_to_fahrenheit(full.cold)) +
                " °F the sensor's tolerance reaches 100 %: a sensor that cold may read as any count\n";
    if (bears(full.hot, open_high))
        text += "# hotter than " + fahrenheit(kelvin_to_fahrenheit(full.hot)) +
                " °F the sensor's tolerance reaches 100 %: a sensor that hot may read as far hotter than it is\n";
    if (!open_low.empty())
        text += "# open below: count" + std::string(open_low.size() == 1 ? " " : "s ") + count_runs(open_low) +
                " (no true temperature colder than the count's own is ruled out)\n";
    if (!open_high.empty())
        text += "# open above: count" + std::string(open_high.size() == 1 ? " " : "s ") + count_runs(open_high) +
                " (no true temperature hotter than the count's own is ruled out)\n";
    text += "# count temperature lowest highest step (°F)\n";
    for (int adc = 1; adc <= 254; ++adc) {
        const count_band& b = bands[adc];
        if (b.failure) {
            // Failure counts become '#' lines, so a script that reads the rows sees only numbers.
            text += "# " + std::to_string(adc) + ": a sensor failure (this circuit cannot produce it)\n";
            continue;
        }
        text += std::to_string(adc) + " " + fahrenheit(b.temperature) + " " + side(b.open_low, b.lowest) + " " +
                side(b.open_high, b.highest) + " " + fahrenheit(b.step) + "\n";
    }
    return text;
}

bias_report suggest_bias_report(const request& r, const coefficients& c) {
    bias_report said;
    const suggest_bias_action& asked = std::get<suggest_bias_action>(r.what);
    double low = asked.low, high = asked.high;
    const double default_dissipation = 4.0;  // mW/K: a leaded, epoxy-coated NTC in still air, as makers publish
    double dissipation = asked.dissipation.value_or(default_dissipation);
    shown_unit u{asked.unit};
    // The span always reaches at least -40 °F for a cold start: a LOW of 50 °F gives a cold end of
    // -40, while a LOW of -60 is kept.
    double cold = std::min(low, -40.0);
    std::string range = u.temperature(low) + " to " + u.temperature(high) + " " + u.name();
    std::string span = u.temperature(cold) + " to " + u.temperature(high) + " " + u.name();
    // Divided by 1000 to turn mW/K into W/K.
    std::vector<bias_judgement> best = best_biases(c, r.wired(), low, high, dissipation / 1000.0);
    if (best.empty()) {
        // The refusal replaces the report; text stays empty.
        said.refusal = "--suggest-bias: no standard bias from 100 ohm to 1 Mohm reads " + range +
                       " with this sensor and circuit: every temperature from " + span +
                       " must read on counts 2 to 253, off the sensor-failure counts";
        return said;
    }
    // The columns follow the header written below: bias, error, where, step part, self-heating
    // part, and power ×1000 as mW.
    auto line = [&](const bias_judgement& j) {
        return general_text(j.bias) + " " + u.difference(j.error) + " " + u.temperature(j.at) + " " +
               u.difference(j.step_part) + " " + u.difference(j.heating_part) + " " + fixed_text(j.power * 1000.0, 3) +
               "\n";
    };
    std::string& text = said.text;
    text = "# thermtab: bias resistors (E96, 100 ohm to 1 Mohm) for reading " + range +
           ", by the largest error of a reading the circuit causes there: half the step between the two counts "
           "around the temperature, plus the sensor's self-heating; the five best, then the current one\n";
    text += "# each keeps " + span + " on counts 2 to 253, so that a cold start never reads as an open sensor and a "
            "hot engine never as a short\n";
    text += "# self-heating: the power the circuit puts into the sensor over its dissipation constant, " +
            general_text(dissipation) + " mW/K" +
            (asked.dissipation ? " (--dissipation)\n"
                           : " (a leaded, epoxy-coated sensor in still air, as makers publish it)\n");
    if (!asked.dissipation) {
        // Only with the default dissipation: the single best choice at four times that constant,
        // to show how much the pick depends on it.
        std::vector<bias_judgement> housed = best_biases(c, r.wired(), low, high, 4.0 * dissipation / 1000.0, 1);
        text += "# at four times that, " + general_text(4.0 * dissipation) + " mW/K, the first choice would be " +
                general_text(housed.front().bias) +
                " ohm: a housed sensor sheds heat faster, and one in coolant several times faster, so give its own "
                "figure (--dissipation) when known\n";
    }
    // high is in °F whatever unit the range was given in.
    if (high > 215.0)
        text += "# above 215 °F the coolant byte reads 215 °F whatever the bias: the table holds no more\n";
    // Only rows that were measured, fitted by a model other than beta, and that have confirmation
    // points can say where the data ends.
    if (r.sensor.measured && r.sensor.model != sensor_model::beta && !confirmation_points(r).empty()) {
        double coldest = 1e300, hottest = -1e300;
        for (const calibration_point& p : confirmation_points(r)) {
            coldest = std::min(coldest, kelvin_to_fahrenheit(p.temperature));
            hottest = std::max(hottest, kelvin_to_fahrenheit(p.temperature));
        }
        // Compared with the cold end of the span, not LOW, because the span is what has to stay on
        // counts 2 to 253.
        if (cold < coldest)
            text += "# the sensor's rows start at " + u.temperature(coldest) + " " + u.name() +
                    ": colder than that its curve, and the cold end above, is extrapolated\n";
        if (high > hottest)
            text += "# the sensor's rows end at " + u.temperature(hottest) + " " + u.name() +
                    ": hotter than that its curve is extrapolated\n";
    }
    text += "# bias (ohm), largest error (" + u.name() + "), where (" + u.name() + "), its step part (" + u.name() +
            "), its self-heating part (" + u.name() + "), the sensor's largest power (mW)\n";
    for (const bias_judgement& j : best) text += line(j);
    bias_judgement current = judge_bias(c, r.wired(), low, high, dissipation / 1000.0);
    // The count shown is the hot one when the failing temperature is HIGH, and the cold one
    // otherwise; no row follows.
    if (!current.bracketed) {
        // No pair of counts surrounds that reading: there is no step to give.
        text += "# the current bias, " + general_text(current.bias) + " ohm, reads " + u.temperature(current.unbracketed) +
                " " + u.name() + " as count " +
                fixed_text(current.unbracketed == high ? current.hot_count : current.cold_count, 1) +
                ", with no two counts this circuit can produce around it: it cannot read " + span + "\n";
        return said;
    }
    if (current.holds) {
        text += "# the current bias:\n";
    } else {
        // Shows both ends' counts, so a reader can see which end leaves 2 to 253: for example, a
        // cold end reading count 254.3.
        text += "# the current bias, which does not keep " + span + " on counts 2 to 253 (" + u.temperature(cold) +
                " " + u.name() + " reads count " + fixed_text(current.cold_count, 1) + ", " + u.temperature(high) + " " +
                u.name() + " count " + fixed_text(current.hot_count, 1) + "):\n";
    }
    text += line(current);
    return said;
}

}  // namespace thermtab
