/*
 * Produces the console text, error messages and exit status of --read and --check from table files
 * the request has already loaded. read_back_tables first refuses a bias or circuit that reads no
 * count, then reads each file as an include table and refuses two tables of one kind. It prints
 * each byte's interval, asks read_coefficients for coefficients, and prints a command line that
 * gives them, or the counts that disagree. check_tables writes the tables the settings give into
 * memory and parses them with the same reader as the files. It compares them byte by byte, and
 * then by comments and line ends when the bytes agree.
 */
#include "report/existing_tables.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "report/report.h"
#include "request/command_line.h"
#include "platform/platform.h"
#include "readers/include_file_reader.h"
#include "table/read_back.h"

namespace thermtab {

namespace {

// "NAME:LINE: what" as an include file's refusal reads.
std::string include_failure(const std::string& name, const include_error& error) {
    std::string text = name;
    // A line of 0 means the error names no line, giving "NAME: what".
    if (error.line > 0) text.append(":").append(std::to_string(error.line));
    return text.append(": ").append(error.what);
}

// missing and unreadable are kept apart because --check counts a missing file as a difference but
// stops at one it cannot read.
enum class table_read { ok, missing, unreadable, not_a_table };

// A file as the request read it, as a table. A file far larger than a table
// is none, named by its first line that cannot belong to a table when there
// is one in its first megabyte; `error` holds why it is not a table.
table_read read_table_file(const table_file& file, table_bytes& table, include_error& error) {
    if (file.error == ENOENT) return table_read::missing;
    // The file was too large: unless the reader finds a line at fault in the part it has, the
    // refusal names the size instead.
    if (file.error == EFBIG) {
        // Its first megabyte: a line there that cannot be part of a table says
        // it is none (the last, cut short, is judged as far as it goes).
        if (read_include_file(file.text, table, error) || error.line == 0)
            error = {0, "more than " + std::to_string(largest_table_file >> 20) + " MiB, too large for a table"};
        return table_read::not_a_table;
    }
    if (file.error != 0) return table_read::unreadable;
    return read_include_file(file.text, table, error) ? table_read::ok : table_read::not_a_table;
}

// The file of that name among those the request read.
const table_file& file_named(std::span<const table_file> existing, const std::string& name) {
    // A name that is not among the files comes back with ENOENT, so callers treat it as missing;
    // it is static because it is returned by reference.
    static const table_file none{"", "", ENOENT};
    for (const table_file& f : existing)
        if (f.name == name) return f;
    return none;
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
    // Counts the newlines in the common prefix; when one text is a prefix of the other, the result
    // is the line where the shorter ends.
    for (std::size_t i = 0; i < std::min(a.size(), b.size()) && a[i] == b[i]; ++i) line += a[i] == '\n';
    return line;
}

// --read reads bytes through the bias and the circuit: without a usable
// one there is nothing to read them by. The refusal, or empty.
std::string unusable_circuit(const request& s, const table_curve& circuit) {
    // Written so that NaN fails as well as zero and negative values.
    if (!(s.bias > 0.0) || !std::isfinite(s.bias))
        return "--read needs the bias resistor (-b) as a positive number of ohms, not " + general_text(s.bias);
    if (reads_no_count(circuit))
        return "--read: no count from 1 to 254 can come from this circuit, so no byte can be read back: " +
               circuit_text(s.wired());
    return "";
}

std::string fahrenheit_text(double value) { return fixed_text(value, 2) + " °F"; }

// The command line that gives these coefficients with this bias and circuit.
std::string command_line(const request& s, const coefficients& c, bool coolant, bool air) {
    // Uses the short text when it parses back to the very same double, otherwise exact_text, so
    // the printed command reproduces the bias exactly; the coefficients always use exact_text.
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

void write_intervals(report_texts& out, const request& s, const std::string& name, const table_bytes& t,
                     const table_curve& circuit) {
    std::string title = name + ": " + table_label(t.kind) + " read back with a " + general_text(s.bias) + " ohm bias";
    emit<"; %s\n">(out, OUT_CONSOLE, title);
    emit<"ADC -        Res   Byte   Temperature (dF) it stands for\n">(out, OUT_CONSOLE);
    // All 256 counts are listed; a count the circuit cannot produce has no resistance, so only its
    // raw byte is shown.
    for (int adc = 0; adc <= 255; ++adc) {
        if (circuit.failure[adc]) {
            emit<"%3d - sensor failure (byte %3d)\n">(out, OUT_CONSOLE, adc, t.bytes[adc]);
            continue;
        }
        std::string range = interval_text(t.kind, interval_of(t.kind, t.bytes[adc]));
        emit<"%3d - %10.2f    %3d   %s\n">(out, OUT_CONSOLE, adc, circuit.resistance[adc], t.bytes[adc], range);
    }
    emit<"\n">(out, OUT_CONSOLE);
}

}  // namespace

existing_report read_back_tables(const request& s, std::span<const table_file> existing) {
    existing_report said;
    // Records one message and the status and moves `said` out; its result is always returned
    // straight away.
    auto ends = [&](int status, std::string message) {
        said.messages.push_back(std::move(message));
        said.status = status;
        return std::move(said);
    };
    table_curve circuit = circuit_curve(s.wired());
    // The circuit is judged before any file is read, so a bad bias is reported even when the files
    // are fine.
    if (std::string refusal = unusable_circuit(s, circuit); !refusal.empty()) return ends(exit_rejected, refusal);
    std::vector<table_bytes> tables;
    for (const table_file& file : existing) {
        const std::string& name = file.name;
        table_bytes t;
        include_error bad;
        table_read got = read_table_file(file, t, bad);
        if (got == table_read::missing || got == table_read::unreadable)
            return ends(exit_failed, "cannot read " + name + ": " + platform::failure_text(file.error));
        if (got == table_read::not_a_table) return ends(exit_rejected, include_failure(name, bad));
        // A table of the same kind as the first is refused, naming both files.
        if (!tables.empty() && tables[0].kind == t.kind)
            return ends(exit_rejected, existing[0].name + " and " + name + " are both " + table_label(t.kind) + " tables");
        tables.push_back(t);
    }
    report_texts out;
    out.console_enabled = true;
    // existing[i] matches tables[i] because every file was pushed in order or the function has
    // already returned.
    for (std::size_t i = 0; i < tables.size(); ++i) write_intervals(out, s, existing[i].name, tables[i], circuit);
    read_back found = read_coefficients(s.wired(), tables);
    bool coolant = false, air = false;
    // Sets the flag of each kind present, so the command line carries -c or -i only for tables
    // that were read.
    for (const table_bytes& t : tables) (t.kind == table_kind::coolant ? coolant : air) = true;
    std::string command = command_line(s, found.c, coolant, air);
    // Found: the intervals and the command go out with status 0 and no message.
    if (found.found) {
        emit<"Steinhart-Hart coefficients that give every byte:\n    %s\n">(out, OUT_CONSOLE, command);
        said.console.assign(out.console.data(), out.console.size());
        return said;
    }
    auto list = [](const std::vector<int>& counts) {
        std::string text;
        for (int adc : counts) text += (text.empty() ? "" : ", ") + std::to_string(adc);
        return text;
    };
    std::string what = "Steinhart-Hart coefficients give every byte", why;
    const std::vector<int>& culprits = found.alternatives;
    // With one alternative, that count is the odd one. With several, leaving out any one of them
    // would do, and the command shown leaves out the first. With none, the counts the closest
    // coefficients miss are listed.
    if (culprits.size() == 1) {
        std::string count = std::to_string(culprits[0]);
        emit<"No %s; every byte but count %s's is given by\n    %s\n">(out, OUT_CONSOLE, what, count, command);
        why = what + "; the byte at count " + count + " is the one the others disagree with";
    } else if (!culprits.empty()) {
        std::string first = std::to_string(culprits[0]);
        emit<"No %s; leaving out any one of the bytes at counts %s (alternatives) lets the rest agree; every byte but "
             "count %s's is given by\n    %s\n">(out, OUT_CONSOLE, what, list(culprits), first, command);
        why = what + "; the others agree without any one of the bytes at counts " + list(culprits) +
               " (alternatives: the bytes cannot tell which is wrong)";
    } else {
        what += "; the closest miss " + std::to_string(found.missed.size()) +
                (found.missed.size() == 1 ? " count: " : " counts: ") + list(found.missed);
        emit<"No %s\n    %s\n">(out, OUT_CONSOLE, what, command);
        why = what;
    }
    said.console.assign(out.console.data(), out.console.size());
    // The console keeps the report, and the message goes out with exit_differs.
    return ends(exit_differs, "no " + why);
}

existing_report check_tables(const request& s, std::span<const table_file> existing, const coefficients& c,
                             const table_curve& curve, const interpolation* rows) {
    existing_report said;
    // A reference, so each update below lands in the returned report.
    int& status = said.status;
    // What these settings give, as the report would write it.
    const check_action& check = std::get<check_action>(s.what);
    report_texts views;
    views.cts_on = check.tables.coolant;
    views.iat_on = check.tables.air;
    // Fills views.cts and views.iat with the text of each table asked for, as the report would
    // write it.
    write_tables(views, s, c, curve, rows);
    struct wanted {
        const char* name;
        const text_buffer* text;
        bool asked;
        table_kind kind;
    } files[] = {{"thermfactor.inc", &views.cts, check.tables.coolant, table_kind::coolant},
                 {"airdenfactor.inc", &views.iat, check.tables.air, table_kind::air}};
    for (wanted& w : files) {
        if (!w.asked) continue;
        std::string expected(w.text->data(), w.text->size());
        std::string name = w.name;
        const table_file& file = file_named(existing, name);
        const std::string& text = file.text;
        table_bytes now, was;
        include_error bad;
        table_read got = read_table_file(file, was, bad);
        if (got == table_read::missing) {
            said.messages.push_back(name + ": missing");
            // A missing table is a difference, and the other file is still checked; max never
            // lowers the status.
            status = std::max<int>(status, exit_differs);
            continue;
        }
        if (got == table_read::unreadable) {
            said.messages.push_back("cannot read " + name + ": " + platform::failure_text(file.error));
            status = exit_failed;
            return said;
        }
        if (got == table_read::not_a_table) {
            said.messages.push_back(include_failure(name, bad) + " (no " + table_label(w.kind) + " table)");
            status = std::max<int>(status, exit_differs);
            continue;
        }
        // The expected text is parsed by the same reader as the file, so both are compared as
        // bytes; its result is not checked.
        read_include_file(expected, now, bad);
        int differ = 0, first = -1;
        for (int adc = 0; adc <= 255; ++adc)
            if (was.kind != now.kind || was.bytes[adc] != now.bytes[adc]) {
                if (differ++ == 0) first = adc;
            }
        if (differ == 0) {
            // The table as this platform writes it, and the file, line ends aside.
            std::string written = expected, plain = without_crs(text);
            // The file is always compared without CRs, and the expected text loses them too where
            // this platform writes CR LF; so a file with LF line ends read on a CR LF platform
            // matches here, and only its line ends are reported below.
            if (std::string_view(platform::written_line_end()) == "\r\n") written = without_crs(expected);
            if (plain != written) {
                said.messages.push_back(name + ": the same bytes; comments differ from line " +
                              std::to_string(first_difference(plain, written)));
            } else if (std::string ends = line_ends(text); ends != line_ends(platform::written_line_end())) {
                said.messages.push_back(name + ": the same bytes and comments; the line ends differ: " + ends + " in the file, " +
                              line_ends(platform::written_line_end()) + " as thermtab writes it here");
            }
            continue;
        }
        // The file's byte is shown with the interval it stands for, the new one with the curve's
        // temperature unless that count is a sensor failure.
        std::string old_byte = byte_text(was.kind, was.bytes[first]), new_byte = std::to_string(now.bytes[first]);
        if (!curve.failure[first]) new_byte += " (" + fahrenheit_text(curve.fahrenheit[first]) + ")";
        said.messages.push_back(name + ": " + std::to_string(differ) + (differ == 1 ? " byte differs" : " bytes differ") +
                      "; the first at count " + std::to_string(first) + ": " + old_byte + " in the file, " + new_byte +
                      " from these settings");
        status = std::max<int>(status, exit_differs);
    }
    return said;
}

}  // namespace thermtab
