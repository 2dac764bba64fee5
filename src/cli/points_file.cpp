/*
 * Cuts the text into lines, drops everything from '#' on, splits what is left into fields and
 * turns each two-number line into a row that remembers its line number. Reading stops at the first
 * bad line, filling the error with that line's number and what is wrong; checks that need the
 * whole table, such as the count of points, run after the last line.
 */
#include "cli/points_file.h"

#include <cstdlib>

#include "cli/cli.h"

namespace thermtab {

namespace {

// '\r' counts as blank so that a file with CRLF line ends splits the same as one with LF.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The fields of one line: runs of characters between blanks and commas.
std::vector<std::string> fields_of(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t i = 0;
    // Runs of blanks and commas of any length separate fields and no empty field is kept:
    // "25,,10000" gives "25" and "10000".
    while (i < line.size()) {
        while (i < line.size() && (is_blank(line[i]) || line[i] == ',')) ++i;
        std::size_t start = i;
        while (i < line.size() && !is_blank(line[i]) && line[i] != ',') ++i;
        if (i > start) fields.emplace_back(line.substr(start, i - start));
    }
    return fields;
}

}  // namespace

bool read_points(std::string_view text, std::vector<table_row>& rows, points_error& error) {
    rows.clear();
    bool header_possible = true;
    int line_number = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++line_number;
        line = line.substr(0, line.find('#'));
        std::vector<std::string> fields = fields_of(line);
        if (fields.empty()) continue;
        bool numbers = fields.size() == 2 && is_decimal_number(fields[0].c_str()) && is_decimal_number(fields[1].c_str());
        // Only the first line that has fields can be a header; blank and comment-only lines before
        // it do not use up the chance.
        if (header_possible) {
            header_possible = false;
            if (!numbers) continue;
        }
        if (fields.size() != 2) {
            std::size_t first = line.find_first_not_of(" \t");
            std::size_t last = line.find_last_not_of(" \t\r");
            error = {line_number, "expected a temperature and a resistance: \"" +
                                      std::string(line.substr(first, last - first + 1)) + "\""};
            return false;
        }
        for (const std::string& field : fields) {
            if (!is_decimal_number(field.c_str())) {
                error = {line_number, "\"" + field + "\" is not a number"};
                return false;
            }
        }
        table_row row{std::strtod(fields[0].c_str(), nullptr), std::strtod(fields[1].c_str(), nullptr), line_number};
        // Written as a negation, so zero and negative values both fail.
        if (!(row.resistance > 0.0)) {
            error = {line_number, "resistance " + general_text(row.resistance) + " is not positive"};
            return false;
        }
        for (const table_row& earlier : rows) {
            // Values are compared as doubles, so "1000" and "1e3" are the same resistance and the
            // second is refused.
            if (earlier.resistance == row.resistance) {
                error = {line_number, "resistance " + general_text(row.resistance) + " is also on line " +
                                          std::to_string(earlier.line)};
                return false;
            }
        }
        rows.push_back(row);
    }
    if (rows.size() < 3) {
        error = {0, std::to_string(rows.size()) + (rows.size() == 1 ? " point" : " points") +
                        ", but at least 3 are needed"};
        return false;
    }
    return true;
}

}  // namespace thermtab
