#include "main/write_report.h"

#include <optional>
#include <string>
#include <vector>

#include "checks/checks.h"
#include "report/existing_tables.h"
#include "report/identify_report.h"
#include "report/report.h"
#include "report/trust_report.h"
#include "request/command_line.h"
#include "sensor/interpolation.h"
#include "sensor/thermistor.h"
#include "table/table_numbers.h"

namespace thermtab {

namespace {

// What --read or --check said, on the console and the error stream.
int write_existing(outputs& o, const existing_report& said) {
    write_console(o, said.console);
    int status = finish_outputs(o);
    for (const std::string& message : said.messages) report(o, message);
    return status != 0 ? status : said.status;
}

}  // namespace

int write_report(int argc, const char* const* argv, const streams& io) {
    outputs o(io);
    request r;
    ending shown;
    int status = parse_command_line(argc, argv, r, shown, io.input);
    o.program_name = r.program_name;
    if (status != parse_accepted) return show_ending(o, shown);
    if (!r.read_files.empty()) return write_existing(o, read_back_tables(r));
    if (r.identify) {
        // Which sensor and circuit explain the rows: a report, no table.
        for (const std::string& note : r.notes) report(o, "note: " + note);
        write_console(o, identify_report(r));
        return finish_outputs(o);
    }

    // The sensor: its curve's coefficients, or the rows it follows.
    std::optional<interpolation> rows;
    coefficients c{0.0, 0.0, 0.0};
    if (r.interpolate)
        rows = interpolate_rows(r);
    else
        c = solve_coefficients(r);
    if (r.suggest_range) {
        // A search over bias resistors, not a table of this one: nothing is written.
        bias_report said = suggest_bias_report(r, c);
        if (!said.refusal.empty()) {
            report(o, said.refusal);
            return exit_rejected;
        }
        write_console(o, said.text);
        return finish_outputs(o);
    }
    table_curve curve = rows ? interpolated_curve(*rows, r) : compute_curve(c, r.wired());
    if (!r.voltage_output && r.circuit.given() && reads_no_count(curve)) {
        // Every byte would be a sensor failure: a wiring slip, not a table.
        report(o, "no count from 1 to 254 can come from this circuit, so every byte would be a sensor failure: " +
                      circuit_text(r.wired()));
        return exit_rejected;
    }
    std::vector<std::string> findings = r.command_line_findings;
    bool rows_suspect = false;
    for (std::string& finding : check_settings(r, c, curve, rows_suspect)) findings.push_back(std::move(finding));
    for (const std::string& finding : findings) report_warning(o, finding);
    for (const std::string& note : r.notes) report(o, "note: " + note);
    for (const std::string& note : fit_notes(r, rows_suspect)) report(o, "note: " + note);
    for (const std::string& note : table_notes(curve)) report(o, "note: " + note);
    if (r.strict && !findings.empty()) {
        // Nothing is written: no table, no console report.
        report(o, "--strict: nothing was written");
        return exit_strict;
    }
    if (r.check) {
        existing_report said = check_tables(r, c, curve, rows ? &*rows : nullptr);
        for (const std::string& message : said.messages) report(o, message);
        return said.status;
    }

    report_texts texts = views_of(r);
    if (r.tolerance) texts.console_enabled = false;  // the band takes the console table's place
    write_tables(texts, r, c, curve, rows ? &*rows : nullptr);
    if (r.tolerance) {
        std::string band = tolerance_report(r, c, curve);
        texts.console.append(band.data(), band.size());
        texts.console_enabled = true;
    }
    return write_outputs(o, texts);
}

}  // namespace thermtab
