// A table of measured points as sensor makers publish it: one point a line, a
// temperature and a resistance separated by whitespace or a comma; '#' starts
// a comment, blank lines are skipped and a first line that is not two numbers
// is a header. Reading checks what can be checked before the unit is known.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace thermtab {

struct table_row {
    double temperature;  // in the unit of the command line, not yet kelvin
    double resistance;   // ohms
    int line;            // counting from 1
};

struct points_error {
    int line = 0;  // 0 when it is about the table as a whole
    std::string what;
};

// Reads `text` into `rows`. Returns false, with `error` saying where and what,
// for a field that is not a number, a line that is not two fields, a
// resistance that is not positive, two points with the same resistance or
// fewer than three points.
bool read_points(std::string_view text, std::vector<table_row>& rows, points_error& error);

}  // namespace thermtab
