// A table of measured points as sensor makers publish it and data loggers
// record it: one point a line, a temperature and a resistance separated by
// whitespace or a comma; '#' starts a comment, blank lines are skipped, and a
// first line none of whose fields begins like a number is a header, which may
// name the temperatures' unit and the resistances' (ohm, kΩ, MΩ, or R/R25
// ratios scaled by R25); resistance cells may be written as on a schematic
// (10k, 4R7). The table is read piece by piece as it arrives,
// so a logged table of millions of rows is never held as text. Reading checks
// what can be checked before the unit is known; anything that is not plainly a
// table is refused with its line, never guessed at.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "number_words/number_words.h"
#include "readers/table_header.h"
#include "readers/text_encoding.h"

namespace thermtab {

// What a reading stands for, from its lowest to its highest value.
struct value_band {
    double low, high;
};

// A measured point: a temperature and the sensor's resistance there.
struct calibration_point {
    double temperature;  // kelvin once the command line has been read
    double resistance;   // ohms
};


// What a table's second column holds: ohms, unless its header names volts
// or ADC counts, which become ohms through the circuit they were measured on.
enum class row_quantity { ohms, volts, counts };

struct points_error {
    int line = 0;  // 0 when it is about the table as a whole
    std::string what;
};

// The most rows a table may have: a point every second for more than a year.
inline constexpr std::size_t largest_table_rows = 50'000'000;
// The longest line: a point with any comment a person would write.
inline constexpr std::size_t longest_table_line = 4096;

// Reads a table from successive pieces of its text.
class points_reader {
public:
    // Reads the lines `text` completes. False once the table is refused.
    bool add(std::string_view text);
    // The end of the text: the last line, and the checks of the whole table.
    bool finish();

    const points_error& error() const { return error_; }
    // 'C', 'F' or 'K' when the header names the temperatures' unit, else 0.
    char header_unit() const { return header_unit_; }
    int header_line() const { return header_line_; }  // 0 when there is no header
    // The resistance at 25 °C, for a table of R/R25 ratios; set before add.
    void set_r25(const decimal& r25) { r25_ = r25; }
    // Whether the header gives the resistances as ratios to R25.
    bool ratios() const { return ratio_; }
    // What the second column holds; the rows' values are in ohms, volts or counts.
    row_quantity quantity() const { return quantity_; }
    // The table is followed, not fitted: two rows make one (a line).
    void follow_rows() { fewest_ = 2; }
    // Room for about this many rows, where the size of the input is known.
    void expect_rows(std::size_t rows);
    // The rows, in file order: temperatures (in the table's unit, not yet
    // kelvin) and resistances, and each row's line. Call once, after finish.
    std::vector<calibration_point> take_points() { return std::move(points_); }
    std::vector<int> take_lines() { return std::move(lines_); }
    // A maker's range in a cell ("7.0 - 11.4", "7.0-11.4") is read as its
    // middle; the bands of the second column, row by row (empty when no cell
    // held a range), in ohms, volts or counts.
    std::vector<value_band> take_bands() { return std::move(bands_); }
    // Rows measured both ways: the header names a third column of volts or
    // counts beside the resistance; each row's, as a band (a cell's range, or
    // the value alone).
    bool both() const { return both_; }
    row_quantity second_quantity() const { return second_quantity_; }
    std::vector<value_band> take_second() { return std::move(second_); }
    // What reading the table gives cause to note: the encoding it was read
    // in where that is not UTF-8, the columns read past.
    std::vector<std::string> take_notes() { return std::move(notes_); }

private:
    // How a row's fields are parted: decided by the first line with any
    // (semicolons, where a comma is a decimal point; tabs, where a comma is
    // a decimal point or a thousands separator by its column; else commas
    // and blanks, as before).
    enum class parting { undecided, plain, semicolon, tab };
    // A cell whose comma may be a decimal point or a thousands separator,
    // with its value both ways; decided by its column at the end.
    struct comma_cell {
        std::size_t row;
        int column;  // 0 temperature, 1 value, 2 second value, 3 min, 4 max
        int line;
        std::string text;
        double thousands;  // the other reading; the decimal one is in the row already
    };
    bool read_text(std::string_view text);
    bool read_line(std::string_view line);
    std::size_t split_row(std::string_view content, std::string_view* fields, std::size_t most, parting how,
                          bool quoted) const;
    bool read_header(std::string_view content);
    bool comma_field(std::string_view& field, std::string& buffer, int column, std::string& thousands);
    bool settle_commas();
    bool read_resistance(std::string_view field, double& value);
    bool read_volts_or_count(std::string_view field, double& value);
    bool read_cell(std::string_view field, row_quantity quantity, double& value, value_band& band, bool& banded);
    std::string quantity_word() const {
        return quantity_ == row_quantity::volts ? "voltage" : quantity_ == row_quantity::counts ? "count" : "resistance";
    }
    bool fail(int line, std::string what);

    // Kept as the fit and the report use them: a logged table is large.
    std::vector<calibration_point> points_;
    std::vector<int> lines_;
    std::string partial_;         // a line not yet ended
    points_error error_;
    int line_number_ = 0;
    bool header_possible_ = true;
    char header_unit_ = 0;
    int header_line_ = 0;
    bool failed_ = false;
    int resistance_power_ = 0;  // the header's unit: ohms times 10 to this
    bool ratio_ = false;        // the header gives R/R25
    row_quantity quantity_ = row_quantity::ohms;
    std::size_t fewest_ = 3;
    int volts_power_ = 0;       // mV: volts times 10 to this
    std::optional<decimal> r25_;
    std::vector<value_band> bands_;
    bool both_ = false;
    bool second_first_ = false;
    row_quantity second_quantity_ = row_quantity::ohms;
    int second_power_ = 0;
    std::vector<value_band> second_;
    row_layout layout_;
    parting parting_ = parting::undecided;
    std::vector<std::string> notes_;
    // The encoding: decided by the first two bytes (UTF-16's byte order mark).
    std::string head_;
    bool started_ = false;
    std::optional<utf16_decoder> utf16_;
    bool windows_1252_ = false;
    // Per column, the first line whose comma can only be decimal, or only a
    // thousands separator (0: none yet); the cells that could be either.
    int decimal_line_[5] = {0, 0, 0, 0, 0};
    int thousands_line_[5] = {0, 0, 0, 0, 0};
    std::vector<comma_cell> comma_cells_;
    // A line's fields, and its cells' decimal and other readings (by column
    // as in comma_cell): kept between lines, set up once.
    std::array<std::string_view, most_columns> fields_{};
    std::array<std::string, 5> cell_buffers_, cell_thousands_;
};

}  // namespace thermtab
