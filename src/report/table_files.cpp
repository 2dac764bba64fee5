#include "report/table_files.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "report/checks.h"
#include "report/report.h"
#include "settings/platform.h"
#include "table/include_file_reader.h"
#include "table/read_back.h"

namespace thermtab {

namespace {

// A table is about 7 kB; a file far larger is none.
constexpr std::size_t largest_include_file = std::size_t{1} << 20;

// The whole of a regular file, or its first part when it is far larger than
// a table (EFBIG); errno-style result (ENOENT when it is missing,
// platform::not_regular_file for a FIFO or a device, refused at once).
int read_whole(const std::string& name, std::string& text) {
    int error = 0;
    std::FILE* in = platform::open_regular_for_reading(name, error);
    if (!in) return error != 0 ? error : EIO;
    char buffer[65536];
    errno = 0;
    for (std::size_t n; text.size() <= largest_include_file && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        text.append(buffer, n);
    error = std::ferror(in) ? (errno != 0 ? errno : EIO) : text.size() > largest_include_file ? EFBIG : 0;
    std::fclose(in);
    return error;
}

// "NAME:LINE: what" as an include file's refusal reads.
std::string include_failure(const std::string& name, const include_error& error) {
    std::string text = name;
    if (error.line > 0) text.append(":").append(std::to_string(error.line));
    return text.append(": ").append(error.what);
}

enum class table_read { ok, missing, unreadable, not_a_table };

// Reads the file `name` as a table. A file far larger than a table is none,
// named by its first line that cannot belong to a table when there is one in
// its first megabyte; `error` holds why it is not a table, `io` the
// errno-style reason it could not be read.
table_read read_table_file(const std::string& name, std::string& text, table_bytes& table, include_error& error,
                           int& io) {
    io = read_whole(name, text);
    if (io == ENOENT) return table_read::missing;
    if (io == EFBIG) {
        // Its first megabyte: a line there that cannot be part of a table says
        // it is none (the last, cut short, is judged as far as it goes).
        if (read_include_file(text, table, error) || error.line == 0)
            error = {0, "more than " + std::to_string(largest_include_file >> 20) + " MiB, too large for a table"};
        return table_read::not_a_table;
    }
    if (io != 0) return table_read::unreadable;
    return read_include_file(text, table, error) ? table_read::ok : table_read::not_a_table;
}

// What a byte stands for, as --read prints it: "141 (101.00 <= T < 102.00 °F)".
std::string byte_text(table_kind kind, int byte) {
    return std::to_string(byte) + " (" + interval_text(kind, interval_of(kind, byte)) + " °F)";
}

// How the lines of `text` end: "CR LF", "LF", or both mixed.
std::string line_ends(std::string_view text) {
    std::size_t crlf = 0, lf = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') ++(i > 0 && text[i - 1] == '\r' ? crlf : lf);
    return crlf > 0 && lf > 0 ? "both CR LF and LF" : crlf > 0 ? "CR LF" : "LF";
}

// `text` with every CR LF as LF.
std::string without_crs(std::string_view text) {
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) plain += text[i];
    return plain;
}

// The first line where two texts differ, counted from 1.
std::size_t first_difference(std::string_view a, std::string_view b) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()) && a[i] == b[i]; ++i) line += a[i] == '\n';
    return line;
}

// --read reads bytes through the bias and the circuit: without a usable
// one there is nothing to read them by. The refusal, or empty.
std::string unusable_circuit(const run_settings& s, const table_curve& circuit) {
    if (!(s.bias > 0.0) || !std::isfinite(s.bias))
        return "--read needs the bias resistor (-b) as a positive number of ohms, not " + general_text(s.bias);
    if (std::all_of(circuit.failure.begin() + 1, circuit.failure.end() - 1, [](bool f) { return f; }))
        return "--read: no count from 1 to 254 can come from this circuit, so no byte can be read back: " +
               circuit_text(s);
    return "";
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
    table_curve circuit = compute_curve(s);
    if (std::string refusal = unusable_circuit(s, circuit); !refusal.empty()) {
        report(s, refusal);
        return exit_rejected;
    }
    std::vector<table_bytes> tables;
    for (const std::string& name : s.read_files) {
        std::string text;
        table_bytes t;
        include_error bad;
        int io = 0;
        table_read got = read_table_file(name, text, t, bad, io);
        if (got == table_read::missing || got == table_read::unreadable) {
            report_failure(s, "cannot read", name, platform::failure_text(io));
            return 1;
        }
        if (got == table_read::not_a_table) {
            report(s, include_failure(name, bad));
            return exit_rejected;
        }
        if (!tables.empty() && tables[0].kind == t.kind) {
            report(s, s.read_files[0] + " and " + name + " are both " + table_label(t.kind) + " tables");
            return 2;
        }
        tables.push_back(t);
    }
    for (std::size_t i = 0; i < tables.size(); ++i) write_intervals(s, s.read_files[i], tables[i], circuit);
    read_back found = read_coefficients(s, tables);
    bool coolant = false, air = false;
    for (const table_bytes& t : tables) (t.kind == table_kind::coolant ? coolant : air) = true;
    std::string command = command_line(s, found.c, coolant, air);
    if (found.found) {
        emit<"Steinhart-Hart coefficients that give every byte:\n    %s\n">(s, OUT_CONSOLE, command);
        return finish_outputs(s);
    }
    auto list = [](const std::vector<int>& counts) {
        std::string text;
        for (int adc : counts) text += (text.empty() ? "" : ", ") + std::to_string(adc);
        return text;
    };
    std::string what = "Steinhart-Hart coefficients give every byte", said;
    const std::vector<int>& culprits = found.alternatives;
    if (culprits.size() == 1) {
        std::string count = std::to_string(culprits[0]);
        emit<"No %s; every byte but count %s's is given by\n    %s\n">(s, OUT_CONSOLE, what, count, command);
        said = what + "; the byte at count " + count + " is the one the others disagree with";
    } else if (!culprits.empty()) {
        std::string first = std::to_string(culprits[0]);
        emit<"No %s; leaving out any one of the bytes at counts %s (alternatives) lets the rest agree; every byte but "
             "count %s's is given by\n    %s\n">(s, OUT_CONSOLE, what, list(culprits), first, command);
        said = what + "; the others agree without any one of the bytes at counts " + list(culprits) +
               " (alternatives: the bytes cannot tell which is wrong)";
    } else {
        what += "; the closest miss " + std::to_string(found.missed.size()) +
                (found.missed.size() == 1 ? " count: " : " counts: ") + list(found.missed);
        emit<"No %s\n    %s\n">(s, OUT_CONSOLE, what, command);
        said = what;
    }
    int status = finish_outputs(s);
    report(s, "no " + said);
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
        table_bytes now, was;
        include_error bad;
        int io = 0;
        table_read got = read_table_file(name, text, was, bad, io);
        if (got == table_read::missing) {
            report(s, name + ": missing");
            status = std::max(status, exit_differs);
            continue;
        }
        if (got == table_read::unreadable) {
            report_failure(s, "cannot read", name, platform::failure_text(io));
            return 1;
        }
        if (got == table_read::not_a_table) {
            report(s, include_failure(name, bad) + " (no " + table_label(w.kind) + " table)");
            status = std::max(status, exit_differs);
            continue;
        }
        read_include_file(expected, now, bad);
        int differ = 0, first = -1;
        for (int adc = 0; adc <= 255; ++adc)
            if (was.kind != now.kind || was.bytes[adc] != now.bytes[adc]) {
                if (differ++ == 0) first = adc;
            }
        if (differ == 0) {
            // The table as this platform writes it, and the file, line ends aside.
            std::string written = expected, plain = without_crs(text);
            if (std::string_view(platform::written_line_end()) == "\r\n") written = without_crs(expected);
            if (plain != written) {
                report(s, name + ": the same bytes; comments differ from line " +
                              std::to_string(first_difference(plain, written)));
            } else if (std::string ends = line_ends(text); ends != line_ends(platform::written_line_end())) {
                report(s, name + ": the same bytes and comments; the line ends differ: " + ends + " in the file, " +
                              line_ends(platform::written_line_end()) + " as thermtab writes it here");
            }
            continue;
        }
        std::string old_byte = byte_text(was.kind, was.bytes[first]), new_byte = std::to_string(now.bytes[first]);
        if (!curve.failure[first]) new_byte += " (" + fahrenheit_text(curve.fahrenheit[first]) + ")";
        report(s, name + ": " + std::to_string(differ) + (differ == 1 ? " byte differs" : " bytes differ") +
                      "; the first at count " + std::to_string(first) + ": " + old_byte + " in the file, " + new_byte +
                      " from these settings");
        status = std::max(status, exit_differs);
    }
    return status;
}

}  // namespace thermtab
