// What the header of a --points table says of its columns: which holds the
// temperature and in what unit, and whether the other holds ohms (in which
// unit, or ratios to R25), volts or ADC counts. The words recognised are the
// tables in table_header.cpp, which the manual lists; a header that names a
// unit thermtab does not know, puts a unit on the wrong kind of column,
// contradicts itself or names more columns than the rows have (two, or three
// where rows give the resistance and the volts or counts) is refused,
// naming the word, never guessed at.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace thermtab {

enum class column_kind { temperature, resistance, ratio, volts, counts };

struct header_column {
    column_kind kind;
    std::string name;       // as the header writes it
    char temperature = 0;   // a temperature column's unit: 'C', 'F', 'K', or 0
    int power = 0;          // ohms (0, 3 for kΩ, 6 for MΩ) or volts (-6 µV, -3 mV, 0, 3 kV) times 10 to this
    bool unit_named = false;
};

struct table_header {
    std::vector<header_column> columns;  // in the header's order, words it does not know left out
    std::string refusal;                 // why the header is refused; empty when it is read
    // What the rows are by the header: the temperatures' unit ('C', 'F',
    // 'K', 0 when it names none, '?' when it names two) and the second column.
    char temperature_unit = 0;
    column_kind value = column_kind::resistance;
    int power = 0;
    // Rows measured both ways: a third column of volts or counts beside the
    // resistance (`second_first`: it stands before it).
    bool both = false;
    column_kind second = column_kind::volts;
    int second_power = 0;
    bool second_first = false;
};

// Reads a header line (without its comment).
table_header read_table_header(std::string_view header);

}  // namespace thermtab
