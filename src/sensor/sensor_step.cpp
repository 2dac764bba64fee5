#include "sensor/sensor_step.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "circuit/circuit.h"
#include "number_text/number_text.h"
#include "number_words/temperature_units.h"
#include "platform/platform.h"
#include "readers/points_file.h"
#include "request/command_line.h"

namespace thermtab {

namespace {

// A --points table as its reader gave it, before units and the circuit.
struct read_rows {
    std::string source;  // as given: "-" is standard input
    std::vector<calibration_point> rows;
    std::vector<int> lines;
    char header_unit = 0;  // the unit the table's header names
    int header_line = 0;
    bool ratios = false;  // R/R25
    row_quantity quantity = row_quantity::ohms;  // what the second column holds
};

// What the step says when the run ends here, in the reader's forms.
struct step {
    request& r;
    ending& e;
    int refuse(const std::string& message) { return refuse_long(e, r.program_name, message); }
};

// A points file as messages name it.
std::string source_name(const std::string& source) { return source == "-" ? "standard input" : source; }

int points_failure(step& s, const std::string& source, int line, const std::string& what) {
    std::string where = source_name(source);
    if (line > 0) where.append(":").append(std::to_string(line));
    say(s.e, s.r.program_name, where + ": " + what);
    return exit_rejected;
}

// Reads the table piece by piece: a logged table may be far larger than any
// datasheet, and is never held as text.
int read_table(step& s, const points_table& table, std::FILE* input, read_rows& got) {
    got.source = table.source;
    bool from_input = table.source == "-";
    std::FILE* in = from_input ? input : platform::open_for_reading(table.source.c_str());
    if (!in) return points_failure(s, table.source, 0, "cannot read: " + platform::failure_text(errno));
    points_reader reader;
    if (s.r.interpolate) reader.follow_rows();
    if (table.r25) reader.set_r25(*table.r25);
    // A row takes four bytes at the least ("1 2\n"); most take twice that.
    if (long size = platform::file_size(in); size > 0) reader.expect_rows(static_cast<std::size_t>(size) / 8 + 16);
    char buffer[65536];
    errno = 0;
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        if (!reader.add(std::string_view(buffer, n))) break;
    int error = std::ferror(in) ? (errno != 0 ? errno : EIO) : 0;
    if (!from_input) std::fclose(in);
    if (error != 0) return points_failure(s, table.source, 0, "cannot read: " + platform::failure_text(error));
    if (!reader.finish()) return points_failure(s, table.source, reader.error().line, reader.error().what);
    got.rows = reader.take_points();
    got.lines = reader.take_lines();
    got.header_unit = reader.header_unit();
    got.header_line = reader.header_line();
    got.ratios = reader.ratios();
    got.quantity = reader.quantity();
    s.r.sensor.table_bands = reader.take_bands();
    for (std::string& note : reader.take_notes()) s.r.sensor.notes.push_back(source_name(table.source) + ": " + note);
    if (reader.both()) {
        s.r.sensor.second_quantity = reader.second_quantity();
        s.r.sensor.second_values = reader.take_second();
    }
    return parse_accepted;
}

// Measured points (kelvin, ohms) describe the sensor: three are solved
// exactly, as the same -t and -r would be; more are fitted. `lines` and
// `source` say where each came from, for messages.
void use_points(sensor_rows& r, std::vector<calibration_point> points, std::vector<int> lines, std::string source) {
    r.measured = true;
    r.temperatures_given = true;
    r.table_lines = std::move(lines);
    r.table_source = std::move(source);
    if (points.size() == 3) {
        std::copy(points.begin(), points.end(), r.points.begin());
    } else {
        r.model = sensor_model::table;
        r.table = std::move(points);
    }
}

// What one key of the circuit is, as a note names it.
std::string part_text(const std::optional<double>& ohms) { return ohms ? general_text(*ohms) + " ohm" : "none"; }

// The notes of a map read on the stock board where this board differs: each
// key --measured-on does not name whose stock value is not the run's.
void note_stock_keys(request& r, const measured_on_given& given, const wiring& on) {
    auto named = [&](const char* key) { return std::find(given.keys.begin(), given.keys.end(), key) != given.keys.end(); };
    const divider_circuit &m = on.circuit, &run = r.circuit;
    double run_ref = run.adc_ref.value_or(5.0), on_ref = m.adc_ref.value_or(5.0);
    auto volts = [](double v) { return general_text(v) + " V"; };
    const struct {
        const char* key;
        std::string stock, board;
    } keys[] = {
        {"bias", general_text(on.bias) + " ohm", general_text(r.bias) + " ohm"},
        {"supply", volts(m.supply.value_or(on_ref)), volts(run.supply.value_or(run_ref))},
        {"adc-ref", volts(on_ref), volts(run_ref)},
        {"divider-top", part_text(m.divider_top), part_text(run.divider_top)},
        {"divider-bottom", part_text(m.divider_bottom), part_text(run.divider_bottom)},
        {"parallel", part_text(m.parallel), part_text(run.parallel)},
        {"series", part_text(m.series), part_text(run.series)},
    };
    for (const auto& k : keys)
        if (!named(k.key) && k.stock != k.board)
            r.sensor.notes.push_back("--measured-on: the rows are read as measured with " + std::string(k.key) + " " + k.stock +
                              " (the stock board's); this board has " + k.board + ": give " + k.key +
                              "= if they were measured on it");
}

// The circuit volts or counts were measured on, kept in the request: the
// run's own, or with --measured-on the stock board (2490 ohm to 5 V, nothing
// else wired) with what it names, and an 8-bit converter unless it names
// another.
int measuring_circuit(step& s, const points_table& table) {
    request& r = s.r;
    wiring on = r.wired();
    int bits = 8;
    if (table.measured_on && table.measured_on->board) {
        bits = table.measured_on->bits;
    } else if (table.measured_on) {
        const measured_on_given& given = *table.measured_on;
        on = wiring{given.bias.value_or(2490.0), given.circuit};
        bits = given.bits;
        note_stock_keys(r, given, on);
    }
    if (on.circuit.divider_top.has_value() != on.circuit.divider_bottom.has_value())
        return s.refuse("--measured-on needs both divider-top and divider-bottom, or neither");
    r.sensor.measured_wiring = on;
    r.sensor.measured_bits = bits;
    r.sensor.measured_on_given = table.measured_on.has_value();
    return parse_accepted;
}

// This board's circuit as the warning names it: "bias 2490 Ω to 5 V" and
// whatever else is wired.
std::string board_text(const wiring& w) {
    std::string text = circuit_values(w);
    if (!w.circuit.given()) text.erase(text.find(", ADC reference"));
    for (std::size_t at; (at = text.find(" ohm")) != std::string::npos;) text.replace(at, 4, " Ω");
    return text;
}

// Volts, or counts that are not this board's own log, say nothing of the
// circuit they were measured on: read on this board's, which is a guess that
// changes every byte when they came from another device.
void warn_board_assumed(request& r, const points_table& table, const read_rows& got) {
    bool volts = got.quantity == row_quantity::volts;
    if (table.measured_on || std::holds_alternative<identify_action>(r.what) || (!volts && r.log)) return;
    r.sensor.warnings.push_back(source_name(got.source) + ": the " + (volts ? "volts" : "counts") +
                                " were read as measured on this board: " + board_text(r.wired()) +
                                "; if they came from another device, say its circuit with --measured-on "
                                "(--measured-on board: they came from this one)");
}

// Counts above the converter's full scale on more than a few rows, all of
// them within a wider converter's: the log or table came from that one.
std::string wider_converter(const read_rows& got, int bits) {
    double full = std::ldexp(1.0, bits) - 1.0;
    std::size_t above = 0;
    double most = 0.0;
    for (const calibration_point& row : got.rows) {
        above += row.resistance > full;
        most = std::max(most, row.resistance);
    }
    if (above < 2 || above * 50 <= got.rows.size()) return {};  // one glitch, or 2 % and less
    for (int wider : {10, 12, 16})
        if (wider > bits && most <= std::ldexp(1.0, wider) - 1.0)
            return "; " + std::to_string(above) + " of the " + std::to_string(got.rows.size()) +
                   " rows lie above this converter's " + general_text(full) + " and all within a " +
                   std::to_string(wider) + "-bit converter's " + general_text(std::ldexp(1.0, wider) - 1.0) +
                   ": if they came from one, give --measured-on bits=" + std::to_string(wider);
    return {};
}

// A log may lose a glitch or an unplugged moment, but a large share of its
// rows left out says it was read wrongly: warned, with the share and why.
void warn_large_drop(request& r, const std::string& source, std::size_t dropped, std::size_t rows,
                     const std::string& why) {
    if (dropped * 20 <= rows) return;  // 5 % and less
    r.sensor.warnings.push_back(source_name(source) + ": " + std::to_string(dropped) + " of its " +
                                std::to_string(rows) + " rows (" + fixed_text(100.0 * dropped / rows, 1) +
                                " %) were left out: " + why);
}

// Volts or counts become ohms through the circuit they were measured on. A
// row no sensor on that circuit can give (0 or full scale: a sensor
// unplugged or shorted) is refused, naming the first; a log leaves it out.
int rows_to_ohms(step& s, const points_table& table, read_rows& got) {
    if (int status = measuring_circuit(s, table); status != parse_accepted) return status;
    request& r = s.r;
    const wiring on = *r.sensor.measured_wiring;
    bool volts = got.quantity == row_quantity::volts;
    double full = volts ? on.circuit.adc_ref.value_or(5.0) : std::ldexp(1.0, r.sensor.measured_bits) - 1.0;
    std::string wider = volts ? std::string() : wider_converter(got, r.sensor.measured_bits);
    std::size_t refused = 0, kept = 0;
    double first_value = 0.0;  // a log's rows are overwritten as they are kept
    int first_line = 0;
    r.sensor.table_values.clear();
    r.sensor.table_values.reserve(got.rows.size());
    for (std::size_t i = 0; i < got.rows.size(); ++i) {
        double value = got.rows[i].resistance;
        double ohms = adc_to_resistance(on, value, full);
        if (!(value > 0.0 && value < full && std::isfinite(ohms) && ohms > 0.0)) {
            if (refused++ == 0) {
                first_line = got.lines[i];
                first_value = value;
            }
            continue;  // refused below; a log holds what a sensor unplugged during it gave: left out, and said
        }
        r.sensor.table_values.push_back(value);
        if (r.log) {
            got.rows[kept] = {got.rows[i].temperature, ohms};
            got.lines[kept++] = got.lines[i];
        } else {
            got.rows[i].resistance = ohms;
        }
    }
    std::size_t rows = got.rows.size();
    if (refused > 0 && (!r.log || !wider.empty())) {
        std::string what = volts ? "voltage " + general_text(first_value) + " V" : "count " + general_text(first_value);
        return points_failure(s, got.source, first_line,
                              what + " cannot come from a sensor on this circuit (unplugged or shorted: 0 or full "
                                     "scale, or past what the circuit gives); " +
                                  std::to_string(refused) + (refused == 1 ? " row is" : " rows are") + " so" + wider);
    }
    if (r.log) {
        got.rows.resize(kept);
        got.lines.resize(kept);
        if (refused > 0)
            r.sensor.notes.push_back(std::to_string(refused) + (refused == 1 ? " row" : " rows") + " of " +
                              source_name(got.source) + " no sensor on the circuit can give (0 or full "
                              "scale: unplugged or shorted during the log) left out");
        warn_large_drop(r, got.source, refused, rows, "no sensor on the circuit can give them (0 or full scale: "
                                                      "unplugged or shorted during the log, or another converter "
                                                      "or circuit than the one they are read on)");
    }
    warn_board_assumed(r, table, got);
    r.sensor.quantity = got.quantity;
    return parse_accepted;
}

// --log: a datalog's rows, quantised and noisy, as groups: one for each count
// of the run's converter their resistance falls on, at the median of their
// temperatures. The groups at the log's ends, and one with far fewer rows
// than its neighbours, were cut short (the log began or ended inside them, or
// a gap): their medians lean, so they are left out, and said.
int group_log(step& st, read_rows& got) {
    request& s = st.r;
    const wiring run = s.wired();
    // The resistances halfway between counts, rising with the count.
    std::array<double, 255> edge;
    bool readable = false;
    for (int k = 0; k < 255; ++k) {
        double r = adc_to_resistance(run, k + 0.5);
        bool ok = std::isfinite(r) && r > 0.0;
        edge[k] = ok ? r : readable ? INFINITY : 0.0;
        readable = readable || ok;
    }
    std::vector<unsigned char> bin(got.rows.size());
    std::array<std::size_t, 256> rows{};
    for (std::size_t i = 0; i < got.rows.size(); ++i) {
        auto at = std::upper_bound(edge.begin(), edge.end(), got.rows[i].resistance);
        bin[i] = static_cast<unsigned char>(at - edge.begin());
        ++rows[bin[i]];
    }
    std::size_t outside = rows[0] + rows[255];
    rows[0] = rows[255] = 0;
    // Each count's temperatures together, in one array.
    std::array<std::size_t, 257> start{};
    for (int b = 0; b < 256; ++b) start[b + 1] = start[b] + rows[b];
    std::vector<double> temperatures(start[256]);
    std::array<std::size_t, 256> filled = {};
    for (std::size_t i = 0; i < got.rows.size(); ++i)
        if (bin[i] != 0 && bin[i] != 255) temperatures[start[bin[i]] + filled[bin[i]]++] = got.rows[i].temperature;
    std::vector<int> present;
    for (int b = 1; b < 255; ++b)
        if (rows[b] > 0) present.push_back(b);
    std::vector<int> cut;
    std::vector<int> kept;
    for (std::size_t k = 0; k < present.size(); ++k) {
        int b = present[k];
        bool end = k == 0 || k + 1 == present.size();
        std::size_t before = rows[b - 1], after = rows[b + 1];
        double neighbours = before && after ? (before + after) / 2.0 : static_cast<double>(before + after);
        (end || static_cast<double>(rows[b]) < neighbours / 4.0 ? cut : kept).push_back(b);
    }
    if (kept.size() < 3)
        return points_failure(st, got.source, 0,
                              "the log falls on " + std::to_string(kept.size()) +
                                  (kept.size() == 1 ? " count" : " counts") +
                                  " that are not cut short by its ends, but a table needs 3 or more");
    std::vector<calibration_point> groups;
    std::vector<int> counts;
    s.sensor.table_values.clear();
    for (int b : kept) {
        double* first = temperatures.data() + start[b];
        std::size_t n = rows[b];
        std::nth_element(first, first + n / 2, first + n);
        double median = first[n / 2];
        if (n % 2 == 0) median = (*std::max_element(first, first + n / 2) + median) / 2.0;
        auto [low, high] = std::minmax_element(first, first + n);
        groups.push_back({median, adc_to_resistance(run, b)});
        counts.push_back(b);
        s.sensor.table_values.push_back(b);
        s.sensor.group_rows.push_back(n);
        s.sensor.group_spread.push_back(*high - *low);
    }
    std::string source = source_name(got.source);
    warn_large_drop(s, got.source, outside, got.rows.size(),
                    "they fall on count 0 or 255 of this circuit, the sensor-failure counts");
    if (outside > 0)
        s.sensor.notes.push_back(std::to_string(outside) + (outside == 1 ? " row" : " rows") + " of " + source +
                          " fall on count 0 or 255 of this circuit (sensor failures) and are left out");
    std::string listed;
    for (std::size_t k = 0; k < cut.size(); ++k)
        listed += (k == 0 ? "" : k + 1 == cut.size() ? " and " : ", ") + std::to_string(cut[k]);
    s.sensor.notes.push_back(source + ": " + std::to_string(got.rows.size() - outside) + " rows in " +
                      std::to_string(kept.size()) + " groups, one a count, each at its rows' median temperature" +
                      (cut.empty() ? std::string()
                                   : "; " + std::to_string(cut.size()) + (cut.size() == 1 ? " group" : " groups") +
                                         " the log's ends or a gap cut short left out (count" +
                                         (cut.size() == 1 ? " " : "s ") + listed + ")"));
    got.rows = std::move(groups);
    got.lines = std::move(counts);
    s.sensor.logged = got.quantity;
    s.sensor.quantity = row_quantity::counts;
    s.sensor.table_bands.clear();  // a group's count stands for its rows, not for a cell's range
    s.sensor.second_values.clear();
    return parse_accepted;
}

// A --points table: read, its temperatures in kelvin, its volts or counts in
// ohms, a log grouped by count.
int use_table(step& s, const points_table& table, std::FILE* input) {
    request& r = s.r;
    read_rows got;
    if (int status = read_table(s, table, input, got); status != parse_accepted) return status;
    if (table.r25 && !got.ratios)
        return s.refuse("--r25 scales a --points table of R/R25 ratios, and none was given");
    // A header that names the unit decides it; -C or -F may only agree.
    char unit = r.unit_given;
    if (got.header_unit != 0) {
        if (unit != 0 && unit != got.header_unit)
            return points_failure(s, got.source, got.header_line,
                                  std::string("the header gives the temperatures in ") + unit_name(got.header_unit) +
                                      ", but -" + unit + " says " + unit_name(unit));
        unit = got.header_unit == 'K' ? 0 : got.header_unit;
    }
    r.sensor.kelvin_assumed = unit == 0 && got.header_unit == 0;
    for (std::size_t i = 0; i < got.rows.size(); ++i) {
        calibration_point& row = got.rows[i];
        double t = to_kelvin(unit, row.temperature);
        if (!(t > 0.0))
            return points_failure(s, got.source, got.lines[i],
                                  "temperature " + general_text(row.temperature) + " is at or below absolute zero");
        row.temperature = t;
    }
    if (r.voltage_output) {
        // A sender's own volts: no circuit turns them into ohms.
        if (got.quantity != row_quantity::volts)
            return s.refuse("--voltage-output needs a --points table of the sender's volts, its header naming them "
                            "(as U[V])");
        if (table.measured_on) return s.refuse("--voltage-output takes no --measured-on: the rows are the sender's own volts");
        r.sensor.quantity = row_quantity::volts;
        r.sensor.table_values.clear();
        for (const calibration_point& row : got.rows) r.sensor.table_values.push_back(row.resistance);
    } else if (got.quantity != row_quantity::ohms) {
        if (int status = rows_to_ohms(s, table, got); status != parse_accepted) return status;
    } else if (!r.sensor.second_values.empty()) {
        // Rows measured both ways: the ohms make the table; their volts or counts were read on this circuit.
        if (int status = measuring_circuit(s, table); status != parse_accepted) return status;
    } else if (table.measured_on) {
        return s.refuse("--measured-on is the circuit volts or counts were measured on, and the table gives ohms");
    }
    if (r.log && !r.voltage_output) {
        if (int status = group_log(s, got); status != parse_accepted) return status;
    }
    use_points(r.sensor, std::move(got.rows), std::move(got.lines), source_name(got.source));
    return parse_accepted;
}

}  // namespace

int read_sensor_files(request& r, ending& e, std::FILE* input) {
    step s{r, e};
    struct visit {
        step& s;
        std::FILE* input;
        int operator()(const known_coefficients& k) const {
            s.r.sensor.A = k.A;
            s.r.sensor.B = k.B;
            s.r.sensor.C = k.C;
            return parse_accepted;
        }
        int operator()(const three_points& p) const {
            s.r.sensor.measured = true;
            s.r.sensor.points = p.points;
            s.r.sensor.temperatures_given = p.temperatures_given;
            return parse_accepted;
        }
        int operator()(const points_table& t) const { return use_table(s, t, input); }
        int operator()(const beta_sensor& b) const {
            s.r.sensor.measured = true;
            s.r.sensor.temperatures_given = true;
            s.r.sensor.model = sensor_model::beta;
            s.r.sensor.beta = b.beta;
            s.r.sensor.table = {{b.t0, b.r0}};
            return parse_accepted;
        }
        int operator()(const preset_sensor& p) const {
            s.r.sensor = preset_rows(*p.preset);
            return parse_accepted;
        }
    };
    return std::visit(visit{s, input}, r.described);
}

sensor_rows preset_rows(const sensor_preset& p) {
    // The preset's points, from its own unit.
    std::vector<calibration_point> points;
    std::vector<int> numbers;
    for (const preset_point& point : p.points) {
        points.push_back({to_kelvin(p.unit, point.temperature), point.resistance});
        numbers.push_back(static_cast<int>(numbers.size() + 1));
    }
    sensor_rows rows;
    use_points(rows, std::move(points), std::move(numbers), "--sensor " + std::string(p.id) + ", point");
    return rows;
}

sensor_reading read_sensor(const request& r) {
    sensor_reading s;
    if (r.interpolate) {
        s.rows = interpolate_rows(r);
    } else if (r.sensor.measured && r.sensor.model == sensor_model::table) {
        s.fit = fit_table(r.sensor.table);
        s.c = s.fit->c;
    } else {
        s.c = solve_coefficients(r);
    }
    return s;
}

}  // namespace thermtab
