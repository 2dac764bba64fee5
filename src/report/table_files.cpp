#include "report/table_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "report/report.h"
#include "settings/platform.h"
#include "table/include_file_reader.h"
#include "table/read_back.h"

namespace thermtab {

namespace {

// A table is about 7 kB; a file far larger is none.
constexpr std::size_t largest_include_file = std::size_t{1} << 20;

// The whole of a file; errno-style result (ENOENT when it is missing).
int read_whole(const std::string& name, std::string& text) {
    std::FILE* in = platform::open_for_reading(name);
    if (!in) return errno != 0 ? errno : EIO;
    char buffer[65536];
    errno = 0;
    for (std::size_t n; text.size() <= largest_include_file && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        text.append(buffer, n);
    int error = std::ferror(in) ? (errno != 0 ? errno : EIO) : text.size() > largest_include_file ? EFBIG : 0;
    std::fclose(in);
    return error;
}

// "NAME:LINE: what" as an include file's refusal reads.
std::string include_failure(const std::string& name, const include_error& error) {
    std::string text = name;
    if (error.line > 0) text.append(":").append(std::to_string(error.line));
    return text.append(": ").append(error.what);
}

std::string fahrenheit_text(double value) { return fixed_text(value, 2) + " °F"; }

// The command line that gives these coefficients with this bias and circuit.
std::string command_line(const run_settings& s, const coefficients& c, bool coolant, bool air) {
    auto value = [](double v) {
        std::string short_text = general_text(v);
        return std::strtod(short_text.c_str(), nullptr) == v ? short_text : exact_text(v);
    };
    std::string text = "thermtab -b" + value(s.bias);
    const divider_circuit& k = s.circuit;
    if (k.supply) text += " --supply " + value(*k.supply);
    if (k.adc_ref) text += " --adc-ref " + value(*k.adc_ref);
    if (k.divider_top) text += " --divider " + value(*k.divider_top) + "," + value(*k.divider_bottom);
    if (k.parallel) text += " --parallel " + value(*k.parallel);
    if (k.series) text += " --series " + value(*k.series);
    text += " -s" + exact_text(c.A) + "," + exact_text(c.B) + "," + exact_text(c.C);
    if (coolant) text += " -c";
    if (air) text += " -i";
    return text;
}

void write_intervals(run_settings& s, const std::string& name, const table_bytes& t, const table_curve& circuit) {
    std::string title = name + ": " + table_label(t.kind) + " read back with a " + general_text(s.bias) + " ohm bias";
    emit<"; %s\n">(s, OUT_CONSOLE, title);
    emit<"ADC -        Res   Byte   Temperature (dF) it stands for\n">(s, OUT_CONSOLE);
    for (int adc = 0; adc <= 255; ++adc) {
        if (circuit.failure[adc]) {
            emit<"%3d - sensor failure (byte %3d)\n">(s, OUT_CONSOLE, adc, t.bytes[adc]);
            continue;
        }
        std::string range = interval_text(t.kind, interval_of(t.kind, t.bytes[adc]));
        emit<"%3d - %10.2f    %3d   %s\n">(s, OUT_CONSOLE, adc, circuit.resistance[adc], t.bytes[adc], range);
    }
    emit<"\n">(s, OUT_CONSOLE);
}

}  // namespace

int read_back_tables(run_settings& s) {
    std::vector<table_bytes> tables;
    for (const std::string& name : s.read_files) {
        std::string text;
        if (int error = read_whole(name, text)) {
            report_failure(s, "cannot read", name, platform::failure_text(error));
            return 1;
        }
        table_bytes t;
        include_error bad;
        if (!read_include_file(text, t, bad)) {
            report(s, include_failure(name, bad));
            return 2;
        }
        if (!tables.empty() && tables[0].kind == t.kind) {
            report(s, s.read_files[0] + " and " + name + " are both " + table_label(t.kind) + " tables");
            return 2;
        }
        tables.push_back(t);
    }
    table_curve circuit = compute_curve(s);
    for (std::size_t i = 0; i < tables.size(); ++i) write_intervals(s, s.read_files[i], tables[i], circuit);
    read_back found = read_coefficients(s, tables);
    bool coolant = false, air = false;
    for (const table_bytes& t : tables) (t.kind == table_kind::coolant ? coolant : air) = true;
    std::string command = command_line(s, found.c, coolant, air);
    if (found.found) {
        emit<"Steinhart-Hart coefficients that give every byte:\n    %s\n">(s, OUT_CONSOLE, command);
        return finish_outputs(s);
    }
    std::string counts;
    for (int adc : found.missed) counts += (counts.empty() ? "" : ", ") + std::to_string(adc);
    std::string what = "Steinhart-Hart coefficients give every byte; the closest miss " +
                       std::to_string(found.missed.size()) + (found.missed.size() == 1 ? " count: " : " counts: ") + counts;
    emit<"No %s\n    %s\n">(s, OUT_CONSOLE, what, command);
    int status = finish_outputs(s);
    report(s, "no " + what);
    return status != 0 ? status : exit_differs;
}

int check_tables(run_settings& s, const table_curve& curve) {
    int status = 0;
    struct wanted {
        include_file* file;
        bool asked;
        table_kind kind;
    } files[] = {{&s.cts_file, s.check_cts, table_kind::coolant}, {&s.iat_file, s.check_iat, table_kind::air}};
    // What these settings give, collected as the report would write it.
    s.console_enabled = false;
    for (wanted& w : files) w.file->collecting = w.asked;
    write_tables(s, curve);
    for (wanted& w : files) {
        if (!w.asked) continue;
        std::string expected(w.file->text.data(), w.file->text.size());
        w.file->collecting = false;
        w.file->text.clear();
        std::string name = w.file->name, text;
        if (int error = read_whole(name, text)) {
            if (error == ENOENT) {
                report(s, name + ": missing");
                status = std::max(status, exit_differs);
                continue;
            }
            report_failure(s, "cannot read", name, platform::failure_text(error));
            return 1;
        }
        table_bytes now, was;
        include_error bad;
        read_include_file(expected, now, bad);
        if (!read_include_file(text, was, bad)) {
            report(s, include_failure(name, bad) + " (no " + table_label(w.kind) + " table)");
            status = std::max(status, exit_differs);
            continue;
        }
        int differ = 0, first = -1;
        for (int adc = 0; adc <= 255; ++adc)
            if (was.kind != now.kind || was.bytes[adc] != now.bytes[adc]) {
                if (differ++ == 0) first = adc;
            }
        if (differ == 0) {
            if (text != expected) {
                std::size_t line = 1;
                for (std::size_t i = 0; i < std::min(text.size(), expected.size()) && text[i] == expected[i]; ++i)
                    line += text[i] == '\n';
                report(s, name + ": the same bytes; comments differ from line " + std::to_string(line));
            }
            continue;
        }
        std::string old_byte = std::to_string(was.bytes[first]), new_byte = std::to_string(now.bytes[first]);
        if (was.comment_fahrenheit[first]) old_byte += " (" + fahrenheit_text(*was.comment_fahrenheit[first]) + ")";
        if (!curve.failure[first]) new_byte += " (" + fahrenheit_text(curve.fahrenheit[first]) + ")";
        report(s, name + ": " + std::to_string(differ) + (differ == 1 ? " byte differs" : " bytes differ") +
                      "; the first at count " + std::to_string(first) + ": " + old_byte + " in the file, " + new_byte +
                      " from these settings");
        status = std::max(status, exit_differs);
    }
    return status;
}

}  // namespace thermtab
