#include "main/write_report.h"

#include <optional>
#include <variant>
#include <string>
#include <vector>

#include "checks/checks.h"
#include "main/installed_page.h"
#include "platform/platform.h"
#include "report/existing_tables.h"
#include "report/identify_report.h"
#include "report/report.h"
#include "report/trust_report.h"
#include "request/command_line.h"
#include "sensor/sensor_step.h"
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

// --read: the tables that exist, read back.
int read_back(outputs& o, const request& r, const read_action& read) {
    std::vector<table_file> existing;
    for (const std::string& name : read.files) existing.push_back(read_table_file_text(name));
    return write_existing(o, read_back_tables(r, existing));
}

// --identify: which sensor and circuit explain the rows; a report, no table.
int identify(outputs& o, const request& r) {
    for (const std::string& note : r.sensor.notes) report(o, "note: " + note);
    write_console(o, identify_report(r));
    return finish_outputs(o);
}

// --page: where the installed page is; --open-page: that page, opened.
int show_page(outputs& o, const page_action& asked) {
    std::string page = installed_page();
    if (page.empty()) {
        std::string looked;
        for (const std::string& place : page_places()) looked.append(looked.empty() ? "" : ", ").append(place);
        report(o, "the page, thermtab.html, is not installed with this thermtab (looked for " + looked +
                      "); it is built with the wasm32-wasi tool-chain, see the README");
        return exit_failed;
    }
    if (asked.open) {
        if (platform::open_in_browser(page) != 0) {
            report(o, "cannot open " + page + ": no browser could be started; open it in a browser by hand");
            return exit_failed;
        }
        return finish_outputs(o);
    }
    write_console(o, page + "\n");
    return finish_outputs(o);
}

// --suggest-bias: a search over bias resistors, not a table of this one.
int suggest_bias(outputs& o, const request& r) {
    bias_report said = suggest_bias_report(r, read_sensor(r).c);
    if (!said.refusal.empty()) {
        report(o, said.refusal);
        return exit_rejected;
    }
    write_console(o, said.text);
    return finish_outputs(o);
}

// The table of the sensor through the circuit.
table_curve curve_of(const sensor_reading& s, const request& r) {
    return s.rows ? interpolated_curve(*s.rows, r) : compute_curve(s.c, r.wired());
}

// What the runs that work out a table say before anything is written: a
// circuit that reads no count, the findings and notes, and --strict. The
// status when the run ends here.
std::optional<int> judge_table(outputs& o, const request& r, const sensor_reading& s, const table_curve& curve) {
    if (!r.voltage_output && r.circuit.given() && reads_no_count(curve)) {
        // Every byte would be a sensor failure: a wiring slip, not a table.
        report(o, "no count from 1 to 254 can come from this circuit, so every byte would be a sensor failure: " +
                      circuit_text(r.wired()));
        return exit_rejected;
    }
    std::vector<std::string> findings = r.command_line_findings;
    findings.insert(findings.end(), r.sensor.warnings.begin(), r.sensor.warnings.end());
    bool rows_suspect = false;
    for (std::string& finding : check_settings(r, s.c, curve, rows_suspect, s.whole_fit()))
        findings.push_back(std::move(finding));
    for (const std::string& finding : findings) report_warning(o, finding);
    for (const std::string& note : r.sensor.notes) report(o, "note: " + note);
    for (const std::string& note : fit_notes(r, rows_suspect, s.whole_fit())) report(o, "note: " + note);
    for (const std::string& note : table_notes(curve, tables_of(r.what).coolant)) report(o, "note: " + note);
    if (r.strict && !findings.empty()) {
        // Nothing is written: no table, no console report.
        report(o, "--strict: nothing was written");
        return exit_strict;
    }
    return std::nullopt;
}

// --check: the tables these settings give against their files; nothing written.
int check(outputs& o, const request& r, const check_action& asked) {
    sensor_reading s = read_sensor(r);
    table_curve curve = curve_of(s, r);
    if (std::optional<int> ended = judge_table(o, r, s, curve)) return *ended;
    std::vector<table_file> existing;
    if (asked.tables.coolant) existing.push_back(read_table_file_text("thermfactor.inc"));
    if (asked.tables.air) existing.push_back(read_table_file_text("airdenfactor.inc"));
    existing_report said = check_tables(r, existing, s.c, curve, s.followed());
    for (const std::string& message : said.messages) report(o, message);
    return said.status;
}

// The tables, and the console table or what takes its place (`band`: the
// band of --tolerance).
int write(outputs& o, const request& r, bool band) {
    sensor_reading s = read_sensor(r);
    table_curve curve = curve_of(s, r);
    if (std::optional<int> ended = judge_table(o, r, s, curve)) return *ended;
    report_texts texts = views_of(r);
    if (band) texts.console_enabled = false;
    write_tables(texts, r, s.c, curve, s.followed());
    if (band) {
        std::string text = tolerance_report(r, s.c, curve);
        texts.console.append(text.data(), text.size());
        texts.console_enabled = true;
    }
    return write_outputs(o, texts);
}

}  // namespace

int write_report(int argc, const char* const* argv, const streams& io) {
    outputs o(io);
    request r;
    ending shown;
    int status = parse_command_line(argc, argv, r, shown);
    o.program_name = r.program_name;
    // Where the page is needs no sensor: a --points file is not read (nor waited on).
    if (status == parse_accepted && !std::holds_alternative<page_action>(r.what))
        shown.status = status = read_sensor_files(r, shown, io.input);
    if (status != parse_accepted) return show_ending(o, shown);
    // Bare thermtab at a terminal is likely a first try: the design's report,
    // and one note on how to go on. A pipe or a file gets the report alone.
    if (argc <= 1 && platform::is_terminal(io.console))
        report(o, "note: this is the built-in sensor's table; -c and -i write it to thermfactor.inc and "
                  "airdenfactor.inc, and " + r.program_name + " --help shows how to describe your own sensor");
    // One short function an action.
    struct visit {
        outputs& o;
        const request& r;
        int operator()(const write_action&) const { return write(o, r, false); }
        int operator()(const tolerance_action&) const { return write(o, r, true); }
        int operator()(const check_action& c) const { return check(o, r, c); }
        int operator()(const read_action& read) const { return read_back(o, r, read); }
        int operator()(const suggest_bias_action&) const { return suggest_bias(o, r); }
        int operator()(const identify_action&) const { return identify(o, r); }
        int operator()(const page_action& page) const { return show_page(o, page); }
    };
    return std::visit(visit{o, r}, r.what);
}

}  // namespace thermtab
