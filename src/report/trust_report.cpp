#include "report/trust_report.h"

#include <cmath>
#include <vector>

#include "number_text/number_text.h"
#include "table/trust.h"

namespace thermtab {

namespace {

std::string fahrenheit(double value) { return fixed_text(value, 2); }

// "x.xx" of a percentage, as given.
std::string percent(double fraction) { return general_text(fraction * 100.0) + " %"; }

// What the band does not hold, for the circuit as wired.
std::string left_out(const divider_circuit& k) {
    std::vector<std::string> parts;
    if (k.supply && *k.supply != k.adc_ref.value_or(5.0))
        parts.push_back("the supply and the ADC reference, which differ here (their error does not cancel)");
    if (k.divider_top) parts.push_back("the divider's resistors");
    if (k.parallel) parts.push_back("the resistor across the sensor");
    if (k.series) parts.push_back("the resistor in series");
    if (parts.empty()) return "the bias is tied to the ADC reference, so their voltage cancels; nothing else is wired";
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text + " (their tolerances are not in it)";
}

}  // namespace

std::string tolerance_report(const request& r, const coefficients& c, const table_curve& curve) {
    const std::array<double, 3>& t = *r.tolerance;
    tolerances tol{t[0], t[1], t[2]};
    std::array<count_band, 256> bands = tolerance_bands(c, r.wired(), curve, tol);
    std::string text = "# thermtab: how far each count can be trusted\n";
    text += "# sensor: R25 ±" + percent(tol.r25) + ", B ±" + percent(tol.beta) + " (the curve's B25/85 is " +
            fixed_text(curve_beta(c), 1) + " K); bias resistor " + general_text(r.bias) + " ohm ±" +
            percent(tol.bias) + "; half a count either side\n";
    text += "# not in the band: " + left_out(r.circuit) + "\n";
    text += "# where the engine reads most (the count nearest each temperature, its band):\n";
    for (double target : {32.0, 68.0, 104.0, 140.0, 176.0, 212.0}) {
        int nearest = 0;
        for (int adc = 1; adc <= 254; ++adc)
            if (!bands[adc].failure &&
                (nearest == 0 || std::fabs(bands[adc].temperature - target) < std::fabs(bands[nearest].temperature - target)))
                nearest = adc;
        if (nearest == 0) break;
        const count_band& b = bands[nearest];
        text += "#   " + general_text(target) + " °F: count " + std::to_string(nearest) + ", " + fahrenheit(b.temperature) +
                " °F, " + fahrenheit(b.lowest) + " to " + fahrenheit(b.highest) + " °F (-" +
                fahrenheit(b.temperature - b.lowest) + "/+" + fahrenheit(b.highest - b.temperature) + ")\n";
    }
    int worst = 0;
    for (int adc = 1; adc < 254; ++adc) {
        const count_band &a = bands[adc], &b = bands[adc + 1];
        if (a.failure || b.failure) continue;
        if (!(a.temperature >= 32.0 && a.temperature <= 212.0 && b.temperature >= 32.0 && b.temperature <= 212.0)) continue;
        if (worst == 0 || a.step > bands[worst].step) worst = adc;
    }
    if (worst != 0)
        text += "# worst step between 32 and 212 °F: " + fahrenheit(bands[worst].step) + " °F, counts " +
                std::to_string(worst) + " and " + std::to_string(worst + 1) + "\n";
    text += "# count temperature lowest highest step (°F)\n";
    for (int adc = 1; adc <= 254; ++adc) {
        const count_band& b = bands[adc];
        if (b.failure) {
            text += "# " + std::to_string(adc) + ": a sensor failure (this circuit cannot produce it)\n";
            continue;
        }
        text += std::to_string(adc) + " " + fahrenheit(b.temperature) + " " + fahrenheit(b.lowest) + " " +
                fahrenheit(b.highest) + " " + fahrenheit(b.step) + "\n";
    }
    return text;
}

bias_report suggest_bias_report(const request& r, const coefficients& c) {
    bias_report said;
    auto [low, high] = *r.suggest_range;
    std::vector<bias_judgement> best = best_biases(c, r.wired(), low, high);
    std::string range = fahrenheit(low) + " to " + fahrenheit(high) + " °F";
    if (best.empty()) {
        said.refusal = "--suggest-bias: no standard bias from 100 ohm to 1 Mohm reads " + range +
                       " with this sensor and circuit: both ends must lie between the temperatures of counts 1 and 254";
        return said;
    }
    auto line = [&](const bias_judgement& j, const char* what) {
        std::string text = general_text(j.bias) + " ";
        if (!j.holds) return text + "does not read the whole range" + what + "\n";
        return text + fahrenheit(j.worst_step) + " °F at counts " + std::to_string(j.at) + " and " +
               std::to_string(j.at + 1) + " (" + fahrenheit(j.at_temperature) + " and " + fahrenheit(j.next_temperature) +
               " °F)" + what + "\n";
    };
    said.text = "# thermtab: bias resistors (E96, 100 ohm to 1 Mohm) for " + range +
                ", by the largest step between adjacent counts in the range; the five best, then the current one\n";
    for (const bias_judgement& j : best) said.text += line(j, "");
    said.text += line(judge_bias(c, r.wired(), low, high), " (the current bias)");
    return said;
}

}  // namespace thermtab
