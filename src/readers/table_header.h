// What the header of a --points table says of its columns: which holds the
// temperature and in what unit, and whether the other holds ohms (in which
// unit, or ratios to R25), volts or ADC counts. The words recognised are the
// tables in table_header.cpp, which the manual lists; a header that names a
// unit thermtab does not know, puts a unit on the wrong kind of column,
// contradicts itself or names columns thermtab cannot read together is
// refused, naming the word, never guessed at. Columns are found by what the
// header names them, in any order; a cell of a spreadsheet's header (parted
// by commas, semicolons or tabs) is one column.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace thermtab {

// `time` and `other` are columns the rows have and thermtab does not read:
// a logger's clock, a cell of a spreadsheet's header that names nothing here.
enum class column_kind { temperature, resistance, ratio, volts, counts, time, other };

struct header_column {
    column_kind kind;
    std::string name;       // as the header writes it
    char temperature = 0;   // a temperature column's unit: 'C', 'F', 'K', or 0
    int power = 0;          // ohms (0, 3 for kΩ, 6 for MΩ) or volts (-6 µV, -3 mV, 0, 3 kV) times 10 to this
    bool unit_named = false;
    int bound = 0;          // a resistance column of a maker's min/nom/max: -1 min, 0 nominal, +1 max
};

// The most columns a header may name: a logger's export with every channel
// it records, and room to spare.
inline constexpr std::size_t most_columns = 32;

// Where each value stands in a row, by the header's columns (any order):
// the field of the temperature, of the value (nominal resistance, volts or
// counts), of a second value (volts or counts beside a resistance), of a
// maker's min and max; -1 for none. `fields`: how many a row has.
struct row_layout {
    int fields = 2;
    int temperature = 0, value = 1, second = -1, low = -1, high = -1;
    std::vector<int> left_out;  // columns read past: a clock, a cell naming nothing thermtab reads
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
    row_layout layout;
};

// Reads a header line (without its comment).
table_header read_table_header(std::string_view header);

}  // namespace thermtab
