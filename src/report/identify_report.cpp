/*
 * Builds the text of the identify action: it ranks every sensor preset by the largest difference
 * it leaves over the measured rows, settles on one sensor (the candidate given, or the best
 * preset), reports the pull-up the circuit implies, and weighs a changed pull-up, an offset and a
 * parallel load against the rows as read. The helpers format numbers and rows, and identify_report
 * appends each section to one string in turn. The "likely fault" text is set by earlier sections
 * and later ones mostly fill it only while it is still empty, so the order of the sections decides
 * which fault is printed.
 */
#include "report/identify_report.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "number_text/number_text.h"
#include "request/sensor_presets.h"
#include "circuit/circuit.h"
#include "sensor/identify.h"

namespace thermtab {

namespace {

// Sensors whose largest differences lie this close cannot be told apart by the rows.
constexpr double alike_fahrenheit = 0.1;

// Non-finite differences, such as an infinite one, print as "none" rather than a number.
std::string fahrenheit(double value) { return std::isfinite(value) ? fixed_text(value, 2) : "none"; }
// Ohms are rounded to whole ohms before formatting.
std::string ohms(double value) { return general_text(std::round(value)); }

const char* quantity_name(row_quantity q) {
    // Any quantity that is neither volts nor counts is named "ohms".
    return q == row_quantity::volts ? "volts" : q == row_quantity::counts ? "counts" : "ohms";
}

// One preset's standing: its largest difference in °F and the pull-up it was judged on.
struct ranked {
    std::string id;
    double difference;
    double pull_up;  // fitted, or the one given
};

// Every preset by how well it explains the rows, best first.
std::vector<ranked> rank_presets(const measured_rows& rows, bool fit) {
    // With fit on, each preset gets its own best pull-up from fit_pull_up; otherwise every preset
    // is judged on the bias given in rows.on.
    std::vector<ranked> list;
    for (const sensor_preset& p : sensor_presets()) {
        coefficients c = preset_coefficients(p);
        if (fit) {
            pull_up_fit f = fit_pull_up(c, rows);
            list.push_back({std::string(p.id), f.difference, f.best});
        } else {
            list.push_back({std::string(p.id), largest_difference(c, rows, rows.on.bias), rows.on.bias});
        }
    }
    // The stable sort keeps presets with equal differences in the order sensor_presets() lists
    // them.
    std::stable_sort(list.begin(), list.end(), [](const ranked& a, const ranked& b) { return a.difference < b.difference; });
    return list;
}

// One row of plain columns (built with appends: GCC 12's -Wrestrict
// misreads a one-character literal before a string).
std::string row(std::initializer_list<std::string> columns) {
    std::string text;
    // A space goes before each column once text is non-empty, so row({"a", "b"}) gives "a b\n"; a
    // leading empty column adds no separator.
    for (const std::string& c : columns) (text.empty() ? text : text.append(1, ' ')).append(c);
    return text.append(1, '\n');
}

std::string names(const std::vector<std::string>& list) {
    std::string text;
    for (std::size_t i = 0; i < list.size(); ++i)
        text += (i == 0 ? "" : i + 1 == list.size() ? " and " : ", ") + list[i];
    return text;
}

}  // namespace

std::string identify_report(const request& r) {
    // std::get throws if the request's action is not an identify_action, so callers must only pass
    // identify requests.
    const identify_action& asked = std::get<identify_action>(r.what);
    const std::optional<sensor_candidate>& candidate = asked.candidate;
    bool pull_up_given = asked.pull_up_given;
    measured_rows rows = measured_rows_of(r);
    // Rows of volts or counts depend on the circuit; rows of ohms do not.
    bool circuit_rows = rows.quantity != row_quantity::ohms;
    // The pull-up is searched for only when the rows depend on the circuit and none was given.
    bool fit = circuit_rows && !pull_up_given;
    std::string text = "# thermtab: which sensor and which circuit explain " + r.sensor.table_source + " (" +
                       std::to_string(rows.value.size()) + (r.sensor.group_rows.empty() ? " rows of " : " groups of ") +
                       quantity_name(rows.quantity) + ")\n";
    if (circuit_rows) {
        std::string values = circuit_values(rows.on);
        // Keeps only the part of the circuit text after its first " to ", and puts the note on the
        // unknown pull-up in front of it.
        if (fit) values = "a pull-up not given (found for each sensor) to " + values.substr(values.find(" to ") + 4);
        text += "# read on: " + values + "\n";
    }

    // Which sensor.
    std::vector<ranked> list = rank_presets(rows, fit);
    text += "# which sensor: every preset by the largest difference it leaves over the rows";
    text += fit ? ", with the pull-up it implies\n# sensor largest_difference_F pull_up_ohm\n"
                : "\n# sensor largest_difference_F\n";
    for (const ranked& p : list)
        text += fit ? row({p.id, fahrenheit(p.difference), ohms(p.pull_up)}) : row({p.id, fahrenheit(p.difference)});
    // Groups neighbours in the sorted list whose difference lies within alike_fahrenheit of the
    // group's first. With differences 0.30, 0.35, 0.42 and 0.50, the groups are {0.30, 0.35} and
    // {0.42, 0.50}, because 0.42 is 0.12 from 0.30. A non-finite first difference never starts a
    // group.
    for (std::size_t i = 0; i < list.size();) {
        std::size_t j = i;
        std::vector<std::string> group{list[i].id};
        while (j + 1 < list.size() && std::fabs(list[j + 1].difference - list[i].difference) <= alike_fahrenheit &&
               std::isfinite(list[i].difference))
            group.push_back(list[++j].id);
        if (group.size() > 1)
            text += "# " + names(group) + " cannot be told apart by these rows (within " + fahrenheit(alike_fahrenheit) +
                    " °F of each other)" + (fit ? ", the pull-up found for each\n" : "\n");
        i = j + 1;
    }

    // The sensor the rest speaks of: the one given, or the best preset.
    coefficients c;
    std::string sensor;
    if (candidate) {
        c = candidate_coefficients(*candidate);
        sensor = "the sensor given, " + candidate->name;
    } else {
        // Takes the front of the sorted list, so this path needs at least one preset.
        c = preset_coefficients(*find_preset(list.front().id));
        sensor = "the best preset, " + list.front().id;
    }

    // The pull-up that explains rows of volts or counts best with that sensor,
    // worked out once for the sections that weigh it.
    pull_up_fit changed = circuit_rows ? fit_pull_up(c, rows) : pull_up_fit{};

    // Which circuit.
    double pull_up = rows.on.bias;
    std::string likely, pull_up_fault;
    if (!r.sensor.second_values.empty()) {
        // Rows measured both ways: each gives the pull-up for the circuit's supply.
        implied_pull_ups implied = implied_pull_ups_of(r);
        // The wiring the rows were measured on, when it is known, otherwise the request's own.
        wiring on = r.sensor.measured_wiring ? *r.sensor.measured_wiring : r.wired();
        text += "# which circuit: the pull-up each row implies, its ohms and its " +
                std::string(r.sensor.second_quantity == row_quantity::volts ? "volts" : "counts") + " read with " +
                general_text(on.circuit.supply.value_or(on.circuit.adc_ref.value_or(5.0))) +
                " V on the pull-up (each band from the row's ranges, or half its last digit)\n# line pull_up_lowest_ohm "
                "pull_up_highest_ohm\n";
        for (std::size_t i = 0; i < implied.rows.size(); ++i)
            text += row({std::to_string(r.sensor.table_lines[i]), ohms(implied.rows[i].low), ohms(implied.rows[i].high)});
        if (implied.agree) {
            text += "# together the rows imply a pull-up of " + ohms(implied.together.low) + " to " +
                    ohms(implied.together.high) + " ohm\n";
        } else {
            std::vector<std::string> lines;
            for (std::size_t i : implied.disagreeing) lines.push_back("line " + std::to_string(r.sensor.table_lines[i]));
            text += "# the rows do not agree on one pull-up: " + names(lines) + " lie outside the " + ohms(implied.rest.low) +
                    " to " + ohms(implied.rest.high) + " ohm the rest imply; a plain pull-up does not explain them\n";
        }
        // Sets the likely fault when the pull-up given lies outside the range the other rows
        // imply.
        if (pull_up_given && (on.bias < implied.rest.low || on.bias > implied.rest.high))
            likely = "these rows imply a pull-up of " + ohms(implied.rest.low) + " to " + ohms(implied.rest.high) +
                     " ohm, not the " + ohms(on.bias) + " ohm given";
    } else if (!circuit_rows) {
        text += "# which circuit: rows of ohms say nothing of the pull-up\n";
    } else if (!candidate && pull_up_given) {
        text += "# which circuit: the pull-up given, " + ohms(rows.on.bias) +
                " ohm; name the sensor (--sensor, --beta or -s) to check it against the rows\n";
    } else if (!candidate) {
        text += "# which circuit: from volts or counts alone the pull-up and the sensor's scale cannot be told apart "
                "(a sensor of twice the resistance on twice the pull-up reads the same), so no pull-up is given here: "
                "name the sensor (--sensor, --beta or -s) to find it\n";
        // With no sensor named, the best preset's fitted pull-up stands in for the reading.
        pull_up = list.front().pull_up;
    } else {
        // A sensor is named and the rows are volts or counts: the fit against it is reported.
        const pull_up_fit& f = changed;
        text += "# which circuit (" + sensor + "): the pull-up that explains the rows best, and the pull-ups whose "
                "largest difference is within " +
                (f.loose ? "twice the best's" : "the rows' resolution, " + fahrenheit(f.resolution) + " °F, of the best's") +
                "\n";
        if (f.loose)
            text += "# the best itself misses the rows by " + fahrenheit(f.difference) + " °F, more than their resolution (" +
                    fahrenheit(f.resolution) + " °F): the rows disagree with any pull-up (a lagging log?)\n";
        text += "# pull_up_ohm lowest_ohm highest_ohm largest_difference_F\n";
        text += row({ohms(f.best), ohms(f.low), ohms(f.high), fahrenheit(f.difference)});
        // Kept aside; it becomes the likely fault only if a changed pull-up turns out to be the
        // single cause that fits.
        if (pull_up_given && (rows.on.bias < f.low || rows.on.bias > f.high))
            pull_up_fault = "these rows fit a pull-up of " + ohms(f.best) + " ohm (" + ohms(f.low) + " to " +
                            ohms(f.high) + " ohm), not the " + ohms(rows.on.bias) + " ohm given";
        if (!pull_up_given) pull_up = f.best;
    }

    // What else explains the rows, beside a changed pull-up.
    double as_read = largest_difference(c, rows, pull_up);
    // Floored at alike_fahrenheit, so rows of fine resolution still allow 0.1 °F of slack.
    double resolution = std::max(resolution_of(c, rows, pull_up), alike_fahrenheit);
    other_causes o = other_causes_of(c, rows, pull_up);
    text += "# what else explains the rows (" + sensor + (circuit_rows ? ", read on " + ohms(pull_up) + " ohm" : "") +
            "): each cause at its best, with its largest difference\n# cause value largest_difference_F\n";
    text += row({"as-read", "-", fahrenheit(as_read)});
    struct cause {
        const char* name;
        std::string value;
        double difference;
    };
    std::vector<cause> causes;
    if (circuit_rows) causes.push_back({"pull-up", ohms(changed.best), changed.difference});
    // Nonnegative offsets get an explicit "+".
    causes.push_back({"offset", std::string(o.offset >= 0 ? "+" : "").append(fahrenheit(o.offset)), o.offset_difference});
    // A load so large it changes nothing is none.
    bool no_load = !(o.parallel_difference < as_read) || o.parallel >= 1e11;
    causes.push_back({"parallel", no_load ? "none" : ohms(o.parallel), no_load ? as_read : o.parallel_difference});
    for (const cause& k : causes) text += row({k.name, k.value, fahrenheit(k.difference)});
    // Those that fit the rows to within their resolution of the best fit.
    double best = as_read;
    for (const cause& k : causes) best = std::min(best, k.difference);
    std::vector<const cause*> fitting;
    for (const cause& k : causes)
        if (k.difference <= best + resolution && k.difference < as_read) fitting.push_back(&k);
    auto said = [](const cause* k) {
        std::string name = k->name;
        // Any cause other than the pull-up or the offset is described as a resistance across the
        // sensor.
        return name == "pull-up" ? std::string("a changed pull-up")
               : name == "offset" ? std::string("a constant offset")
                                  : std::string("a resistance across the sensor");
    };
    // A cause that leaves more than the rows' resolution and a coolant byte explains nothing.
    double explains = resolution + 1.0;
    // The cases are tried in order: agreement as read, then no cause close enough, then several
    // causes that fit, then a single one.
    if (as_read <= resolution) {
        text += "# the rows agree with " + sensor + " as read, within their resolution (" + fahrenheit(resolution) + " °F)\n";
    } else if (best > explains) {
        text += "# none of these explains the rows: the best leaves " + fahrenheit(best) + " °F, more than their resolution (" +
                fahrenheit(resolution) + " °F) and a coolant byte\n";
        // This overrides any likely fault found earlier.
        likely = candidate ? "the sensor is likely not " + candidate->name + ", or the rows are not what they seem"
                             : "the sensor is likely none of the presets: describe it by its own table or beta value";
    } else if (fitting.size() > 1) {
        std::vector<std::string> list;
        for (const cause* k : fitting) list.push_back(said(k));
        text += "# the rows span too little to tell these apart: " + names(list) + " each fit them within " +
                fahrenheit(resolution) + " °F\n";
        if (likely.empty()) likely = "one of " + names(list) + "; rows over a wider range would tell them apart";
    } else if (fitting.size() == 1 && likely.empty()) {
        const cause* k = fitting.front();
        text += "# of these, only " + said(k) + " explains the rows\n";
        std::string name = k->name;
        if (name == "pull-up")
            likely = pull_up_fault;
        else if (name == "offset")
            likely = "the rows read " + fahrenheit(std::fabs(o.offset)) + " °F " + (o.offset > 0 ? "hotter" : "colder") +
                     " than the sensor throughout: a thermometer or sensor placed apart";
        else
            likely = "a resistance of about " + ohms(o.parallel) + " ohm across the sensor (the input's own load) explains the rows";
    }
    // Suggests the best preset when it beats the named sensor by more than the resolution,
    // comparing with the fitted difference when the pull-up was fitted and with as-read otherwise.
    if (candidate && likely.empty() && list.front().difference + resolution < (fit ? changed.difference : as_read))
        likely = "these rows fit --sensor " + list.front().id + " better than " + sensor;
    // The likely-fault line appears only when some section has set it.
    if (!likely.empty()) text += "# likely fault: " + likely + "\n";
    return text;
}

}  // namespace thermtab
