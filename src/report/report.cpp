#include "report/report.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "cli/cli.h"
#include "report/checks.h"
#include "report/table_files.h"
#include "thermistor/fit.h"
#include "thermistor/thermistor.h"

namespace thermtab {

namespace {

const char* const version = "2.2";

// The label as comment text: a line break inside it starts a new comment
// line, so that no part of a label can become an assembler statement (such as
// a DB line inside the table's file).
std::string comment_text(const std::string& label) {
    std::string text;
    for (std::size_t i = 0; i < label.size(); ++i) {
        char c = label[i];
        if (c == '\r' && i + 1 < label.size() && label[i + 1] == '\n') continue;
        if (c == '\r' || c == '\n')
            text += "\n; ";
        else
            text += c;
    }
    return text;
}

// The rows a fit lists when its table is long: the ten it misses most.
constexpr std::size_t listed_rows = 100;
constexpr std::size_t worst_rows = 10;

void write_point(run_settings& s, const calibration_point& p) {
    emit<";    % 10.2f    % 10.2f   % 10.2f\n">(s, OUT_ALL, p.resistance, kelvin_to_fahrenheit(p.temperature),
                                              resistance_to_fahrenheit(s, p.resistance));
}

double difference_at(const run_settings& s, const calibration_point& p) {
    return std::fabs(resistance_to_fahrenheit(s, p.resistance) - kelvin_to_fahrenheit(p.temperature));
}

// Every point and the computed temperature at it. A fit also states its
// largest difference and where (the first row of those that tie); a long
// table lists only the rows it misses most, under its size and the largest
// and root-mean-square differences.
void write_confirmation(run_settings& s) {
    emit<";\n; Input data confirmation (2nd and 3rd columns had better be the same):\n;\n">(s, OUT_ALL);
    std::span<const calibration_point> points = confirmation_points(s);
    if (s.model != sensor_model::table) {
        emit<";    Resistance    Input Temp     Computed\n">(s, OUT_ALL);
        for (const calibration_point& p : points) write_point(s, p);
        return;
    }
    std::vector<double> differences(points.size());
    double largest = -1.0, squares = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        differences[i] = difference_at(s, points[i]);
        if (!(differences[i] <= largest)) largest = differences[i];
        squares += differences[i] * differences[i];
    }
    std::size_t worst = 0;
    while (worst + 1 < points.size() && !ties_largest(differences[worst], largest)) ++worst;
    if (points.size() <= listed_rows) {
        emit<";    Resistance    Input Temp     Computed\n">(s, OUT_ALL);
        for (const calibration_point& p : points) write_point(s, p);
    } else {
        // The rows of the largest differences; of equal ones, the earlier.
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (order.size() == worst_rows && !(differences[i] > differences[order.back()])) continue;
            auto at = std::upper_bound(order.begin(), order.end(), i, [&](std::size_t a, std::size_t b) {
                return differences[a] > differences[b];
            });
            order.insert(at, i);
            if (order.size() > worst_rows) order.pop_back();
        }
        std::sort(order.begin(), order.end());  // listed in table order, as a short table is
        double rms = std::sqrt(squares / static_cast<double>(points.size()));
        std::string summary = std::to_string(points.size()) + " rows; largest difference " + fixed_text(largest, 3) +
                              " dF, root-mean-square " + fixed_text(rms, 3) + " dF. The " +
                              std::to_string(worst_rows) + " largest:";
        emit<"; %s\n">(s, OUT_ALL, summary);
        emit<";    Resistance    Input Temp     Computed\n">(s, OUT_ALL);
        for (std::size_t i : order) write_point(s, points[i]);
    }
    emit<"; Largest difference: %.3f dF, at %.2f ohm\n">(s, OUT_ALL, largest, points[worst].resistance);
}

void write_header(run_settings& s) {
    emit<"; %s v.%s\n;\n">(s, OUT_ALL, comment_text(s.program_name), version);
    if (s.label) emit<"; %s\n">(s, OUT_ALL, comment_text(*s.label));
    emit<"; For use with %.0f ohm bias resistor installed at R4.\n">(s, OUT_IAT, s.bias);
    emit<"; For use with %.0f ohm bias resistor installed at R7.\n">(s, OUT_CTS, s.bias);
    if (s.circuit.given()) emit<"; %s\n">(s, OUT_ALL, circuit_text(s));
    emit<";\n; %s Steinhart-Hart coefficients: A=%g  B=%g  C=%g\n">(s, OUT_ALL, s.measured ? "Computed" : "Known", s.A, s.B, s.C);
    if (s.measured) write_confirmation(s);
    emit<"\n">(s, OUT_ALL);
    emit<"AIRDENFACTOR:\n\t\t\t; ADC - Temp (dF)\n">(s, OUT_IAT);
    emit<"THERMFACTOR:\n\t\t\t; ADC - Temp (dF)\n">(s, OUT_CTS);
    emit<"ADC -        Res       Temp    Density\n">(s, OUT_CONSOLE);
}

void write_rows(run_settings& s, const table_curve& curve) {
    bool tables = s.cts_file.collecting || s.iat_file.collecting;
    text_buffer rest;  // of a table line, after its byte
    for (int adc = 0; adc <= 255; ++adc) {
        if (curve.failure[adc]) {  // counts 0 and 255, and any the circuit cannot produce
            emit<"\tDB\t210T\t; %3d - sensor failure.\n">(s, OUT_CTS, adc);
            emit<"\tDB\t100T\t; %3d - sensor failure.\n">(s, OUT_IAT, adc);
            emit<"%3d - sensor failure.\n">(s, OUT_CONSOLE, adc);
            continue;
        }
        double r = curve.resistance[adc];
        double t = curve.fahrenheit[adc];
        double d = curve.density[adc];
        if (tables) {
            // The coolant and air lines differ only in their byte: the rest,
            // "; %3d - % 5.1f\n", is formatted once.
            rest.clear();
            format_into<"; %3d - % 5.1f\n">(rest, adc, t);
            // `rest` keeps the room its format reserved: 32 bytes are readable.
            padded_text text{std::string_view(rest.data(), rest.size())};
            emit<"\tDB\t%3dT\t%s">(s, OUT_CTS, coolant_byte(t), text);
            emit<"\tDB\t%3dT\t%s">(s, OUT_IAT, table_integer(d), text);
        }
        emit<"%3d - %10.2f   % 8.2f   % 8.2f\n">(s, OUT_CONSOLE, adc, r, t, d);
    }
}

}  // namespace

void write_tables(run_settings& s) { write_tables(s, compute_curve(s)); }

void write_tables(run_settings& s, const table_curve& curve) {
    write_header(s);
    write_rows(s, curve);
    flush_channels(s);
}

int write_report(int argc, const char* const* argv, run_settings& s) {
    if (argc > 0 && argv[0]) s.program_name = argv[0];
    int status = parse_command_line(argc, argv, s);
    if (status != parse_accepted) return status;
    if (!s.read_files.empty()) return read_back_tables(s);
    solve_coefficients(s);
    table_curve curve = compute_curve(s);
    if (s.circuit.given() && std::all_of(curve.failure.begin() + 1, curve.failure.end() - 1, [](bool f) { return f; })) {
        // Every byte would be a sensor failure: a wiring slip, not a table.
        drop_include_file(s, s.cts_file);
        drop_include_file(s, s.iat_file);
        report(s, "no count from 1 to 254 can come from this circuit, so every byte would be a sensor failure: " +
                      circuit_text(s));
        return exit_rejected;
    }
    std::vector<std::string> findings = std::move(s.command_line_findings);
    for (std::string& finding : check_settings(s, curve)) findings.push_back(std::move(finding));
    for (const std::string& finding : findings) report_warning(s, finding);
    for (const std::string& note : table_notes(curve)) report(s, "note: " + note);
    if (s.strict && !findings.empty()) {
        // Nothing is written: no table, no console report.
        drop_include_file(s, s.cts_file);
        drop_include_file(s, s.iat_file);
        report(s, "--strict: nothing was written");
        return exit_strict;
    }
    if (s.check) return check_tables(s, curve);
    write_tables(s, curve);
    return finish_outputs(s);
}

}  // namespace thermtab
