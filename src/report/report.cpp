#include "report/report.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "request/version.h"
#include "sensor/fit.h"
#include "sensor/thermistor.h"

namespace thermtab {

namespace {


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

// Row `i` of the points: volts or counts, where the table gave them, before
// the ohms they stand for.
// The temperature (°F) the table gives at a row's resistance, or a sender's volts.
double computed_at(const coefficients& c, const interpolation* rows, double value) {
    return rows ? kelvin_to_fahrenheit(rows->kelvin_at(rows->x_of(value))) : resistance_to_fahrenheit(c, value);
}

void write_point(report_texts& t, const request& s, const coefficients& c, const interpolation* rows,
                 std::span<const calibration_point> points, std::size_t i) {
    const calibration_point& p = points[i];
    double computed = computed_at(c, rows, p.resistance);
    if (s.voltage_output) {
        emit<";    % 10.3f    % 10.2f   % 10.2f\n">(t, OUT_ALL, p.resistance, kelvin_to_fahrenheit(p.temperature), computed);
        return;
    }
    if (!s.sensor.group_rows.empty()) {
        emit<";    % 10.0f % 9d % 9.2f">(t, OUT_ALL, s.sensor.table_values[i], static_cast<int>(s.sensor.group_rows[i]),
                                      s.sensor.group_spread[i] * 1.8);
    } else if (s.sensor.quantity == row_quantity::volts) {
        emit<";    % 10.3f">(t, OUT_ALL, s.sensor.table_values[i]);
    } else if (s.sensor.quantity == row_quantity::counts) {
        emit<";    % 10.2f">(t, OUT_ALL, s.sensor.table_values[i]);
    }
    if (s.sensor.quantity == row_quantity::ohms)
        emit<";    % 10.2f    % 10.2f   % 10.2f\n">(t, OUT_ALL, p.resistance, kelvin_to_fahrenheit(p.temperature), computed);
    else
        emit<"    % 10.2f    % 10.2f   % 10.2f\n">(t, OUT_ALL, p.resistance, kelvin_to_fahrenheit(p.temperature), computed);
}

void write_columns(report_texts& t, const request& s) {
    if (s.voltage_output) {
        emit<";         Volts    Input Temp     Computed\n">(t, OUT_ALL);
        return;
    }
    if (!s.sensor.group_rows.empty())
        emit<";         Count      Rows    Spread">(t, OUT_ALL);  // a log's groups: the spread in °F
    else if (s.sensor.quantity == row_quantity::volts)
        emit<";         Volts">(t, OUT_ALL);
    else if (s.sensor.quantity == row_quantity::counts)
        emit<";         Count">(t, OUT_ALL);
    if (s.sensor.quantity == row_quantity::ohms)
        emit<";    Resistance    Input Temp     Computed\n">(t, OUT_ALL);
    else
        emit<"    Resistance    Input Temp     Computed\n">(t, OUT_ALL);
}

double difference_at(const coefficients& c, const interpolation* rows, const calibration_point& p) {
    return std::fabs(computed_at(c, rows, p.resistance) - kelvin_to_fahrenheit(p.temperature));
}

// Every point and the computed temperature at it. A fit also states its
// largest difference and where (the first row of those that tie); a long
// table lists only the rows it misses most, under its size and the largest
// and root-mean-square differences.
void write_confirmation(report_texts& t, const request& s, const coefficients& c, const interpolation* rows) {
    emit<";\n; Input data confirmation (2nd and 3rd columns had better be the same):\n;\n">(t, OUT_ALL);
    if (s.sensor.measured_wiring) {
        // Volts or counts: the circuit that turned them into ohms.
        std::string on = circuit_values(*s.sensor.measured_wiring) + ", " + std::to_string(s.sensor.measured_bits) + "-bit converter" +
                         (s.sensor.measured_on_given ? " (--measured-on; the stock board's for what it does not name)"
                                              : " (this board's own)");
        emit<"; Rows measured on: %s\n">(t, OUT_ALL, on);
    }
    std::span<const calibration_point> points = confirmation_points(s);
    if (s.sensor.model != sensor_model::table) {
        write_columns(t, s);
        for (std::size_t i = 0; i < points.size(); ++i) write_point(t, s, c, rows, points, i);
        return;
    }
    std::vector<double> differences(points.size());
    double largest = -1.0, squares = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        differences[i] = difference_at(c, rows, points[i]);
        if (!(differences[i] <= largest)) largest = differences[i];
        squares += differences[i] * differences[i];
    }
    std::size_t worst = 0;
    while (worst + 1 < points.size() && !ties_largest(differences[worst], largest)) ++worst;
    if (points.size() <= listed_rows) {
        write_columns(t, s);
        for (std::size_t i = 0; i < points.size(); ++i) write_point(t, s, c, rows, points, i);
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
        std::string summary = std::to_string(points.size()) + (s.sensor.group_rows.empty() ? " rows" : " groups") +
                              "; largest difference " + fixed_text(largest, 3) +
                              " dF, root-mean-square " + fixed_text(rms, 3) + " dF. The " +
                              std::to_string(worst_rows) + " largest:";
        emit<"; %s\n">(t, OUT_ALL, summary);
        write_columns(t, s);
        for (std::size_t i : order) write_point(t, s, c, rows, points, i);
    }
    if (s.voltage_output)
        emit<"; Largest difference: %.3f dF, at %.3f V\n">(t, OUT_ALL, largest, points[worst].resistance);
    else
        emit<"; Largest difference: %.3f dF, at %.2f ohm\n">(t, OUT_ALL, largest, points[worst].resistance);
}

void write_header(report_texts& t, const request& s, const coefficients& c, const interpolation* rows) {
    emit<"; %s v.%s\n;\n">(t, OUT_ALL, comment_text(s.program_name), version);
    if (s.label) emit<"; %s\n">(t, OUT_ALL, comment_text(*s.label));
    if (s.voltage_output) {
        emit<"; For use with no bias resistor (voltage-output sender).\n">(t, OUT_CTS | OUT_IAT);
        if (s.circuit.given()) emit<"; %s\n">(t, OUT_ALL, sender_text(s.circuit));
    } else {
        emit<"; For use with %.0f ohm bias resistor installed at R4.\n">(t, OUT_IAT, s.bias);
        emit<"; For use with %.0f ohm bias resistor installed at R7.\n">(t, OUT_CTS, s.bias);
        if (s.circuit.given()) emit<"; %s\n">(t, OUT_ALL, circuit_text(s.wired()));
    }
    if (rows)
        emit<";\n; Interpolated through %d rows (monotone cubic in %s); no Steinhart-Hart coefficients\n">(
            t, OUT_ALL, static_cast<int>(rows->x.size()), rows->volts ? "volts" : "ln R");
    else
        emit<";\n; %s Steinhart-Hart coefficients: A=%g  B=%g  C=%g\n">(t, OUT_ALL, s.sensor.measured ? "Computed" : "Known", c.A, c.B, c.C);
    if (s.sensor.measured) write_confirmation(t, s, c, rows);
    emit<"\n">(t, OUT_ALL);
    emit<"AIRDENFACTOR:\n\t\t\t; ADC - Temp (dF)\n">(t, OUT_IAT);
    emit<"THERMFACTOR:\n\t\t\t; ADC - Temp (dF)\n">(t, OUT_CTS);
    emit<"ADC -        Res       Temp    Density\n">(t, OUT_CONSOLE);
}

void write_rows(report_texts& t, const table_curve& curve) {
    bool tables = t.cts_on || t.iat_on;
    text_buffer rest;  // of a table line, after its byte
    for (int adc = 0; adc <= 255; ++adc) {
        if (curve.failure[adc]) {  // counts 0 and 255, and any the circuit cannot produce
            emit<"\tDB\t210T\t; %3d - sensor failure.\n">(t, OUT_CTS, adc);
            emit<"\tDB\t100T\t; %3d - sensor failure.\n">(t, OUT_IAT, adc);
            emit<"%3d - sensor failure.\n">(t, OUT_CONSOLE, adc);
            continue;
        }
        double r = curve.resistance[adc];
        double f = curve.fahrenheit[adc];
        double d = curve.density[adc];
        if (tables) {
            // The coolant and air lines differ only in their byte: the rest,
            // "; %3d - % 5.1f\n", is formatted once.
            rest.clear();
            format_into<"; %3d - % 5.1f\n">(rest, adc, f);
            // `rest` keeps the room its format reserved: 32 bytes are readable.
            padded_text text{std::string_view(rest.data(), rest.size())};
            emit<"\tDB\t%3dT\t%s">(t, OUT_CTS, coolant_byte(f), text);
            emit<"\tDB\t%3dT\t%s">(t, OUT_IAT, table_integer(d), text);
        }
        emit<"%3d - %10.2f   % 8.2f   % 8.2f\n">(t, OUT_CONSOLE, adc, r, f, d);
    }
}

}  // namespace


report_texts views_of(const request& r) {
    report_texts t;
    table_choice tables = tables_of(r.what);
    t.cts_on = tables.coolant;
    t.iat_on = tables.air;
    t.console_enabled = console_shown(r.what);
    // A table is about 7 kB, the console's about 12: no growing on the way.
    if (t.cts_on) t.cts.room(16384);
    if (t.iat_on) t.iat.room(16384);
    if (t.console_enabled) t.console.room(16384);
    return t;
}

void copy_emitted(text_buffer* const* views, int count, std::size_t start) {
    const text_buffer& first = *views[0];
    for (int i = 1; i < count; ++i) views[i]->append(first.data() + start, first.size() - start);
}

void write_tables(report_texts& t, const request& r, const coefficients& c, const table_curve& curve,
                  const interpolation* rows) {
    write_header(t, r, c, rows);
    write_rows(t, curve);
}

}  // namespace thermtab
