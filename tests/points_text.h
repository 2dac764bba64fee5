// A table's whole text read as the command line reads a --points file, for
// the tests: its rows with their lines, or its error; and the temperature
// unit a header names.
#pragma once

#include <string_view>
#include <vector>

#include "readers/points_file.h"
#include "readers/table_header.h"

namespace thermtab::testing {

struct table_row {
    double temperature;  // in the header's unit, not yet kelvin
    double resistance;   // ohms
    int line;            // counting from 1
};

inline bool read_points(std::string_view text, std::vector<table_row>& rows, points_error& error) {
    points_reader reader;
    bool read = reader.add(text) && reader.finish();
    rows.clear();
    if (read) {
        std::vector<calibration_point> points = reader.take_points();
        std::vector<int> lines = reader.take_lines();
        for (std::size_t i = 0; i < points.size(); ++i) rows.push_back({points[i].temperature, points[i].resistance, lines[i]});
    }
    error = reader.error();
    return read;
}

// 'C', 'F', 'K', 0 when the header names none, '?' when it names two.
inline char unit_named_by_header(std::string_view header) {
    table_header h = read_table_header(header);
    return h.temperature_unit == '?' || h.refusal.empty() ? h.temperature_unit : 0;
}

}  // namespace thermtab::testing
