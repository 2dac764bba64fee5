/*
 * Tests points_reader, the --points table reader, either through testing::read_points or directly.
 * Text is given to add() in one or more pieces, then finish() is called. Rows are taken with
 * take_points, take_lines, take_bands, take_second and take_notes, and error() is read when either
 * call fails. The cases compare temperatures, resistances, line numbers, the header's temperature
 * unit, the second column's quantity and bands with exact values. Refusals are compared by their
 * exact text or its start. Further cases cover separators, decimal commas, ranges, text encodings,
 * input split at any byte, and numbers that must read exactly as strtod reads them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "readers/points_file.h"

#include "points_text.h"

namespace thermtab {
namespace {

using testing::read_points;
using testing::table_row;
using testing::unit_named_by_header;

// A case with an empty rows vector expects a refusal and its error. Accepted cases therefore
// always list at least one row, which the reader's minimum of three points allows.
struct points_case {
    const char* name;
    std::string text;
    std::vector<table_row> rows;  // when the table is accepted
    points_error error;           // when it is not
};

// Reads the case's text: its rows when it is accepted, its error when not.
void check(const points_case& c) {
    SCOPED_TRACE(c.name);
    std::vector<table_row> rows;
    points_error error;
    bool accepted = read_points(c.text, rows, error);
    // Acceptance is inferred from the expected rows: any expected row means the table must be
    // accepted.
    EXPECT_EQ(accepted, !c.rows.empty());
    if (accepted) {
        // A failed ASSERT here returns from check alone, so the remaining cases in the caller's
        // loop still run.
        ASSERT_EQ(rows.size(), c.rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].temperature, c.rows[i].temperature) << i;
            EXPECT_EQ(rows[i].resistance, c.rows[i].resistance) << i;
            EXPECT_EQ(rows[i].line, c.rows[i].line) << i;
        }
    } else {
        EXPECT_EQ(error.line, c.error.line);
        EXPECT_EQ(error.what, c.error.what);
    }
}

TEST(PointsFile, ReadsWhatMakersPublishAndRejectsTheRest) {
    const points_case cases[] = {
        {"csv with header and comments",
         "# a maker's table\n# R-T\ntemperature_c,resistance_ohm\n-40,190030\n25,10000\n125,339\n",
         {{-40, 190030, 4}, {25, 10000, 5}, {125, 339, 6}}, {}},
        {"spaces, tabs and CR LF", "-40 190030\r\n\r\n25\t10000\r\n  125 ,  339  \r\n",
         {{-40, 190030, 1}, {25, 10000, 3}, {125, 339, 4}}, {}},
        {"comment after a point, no final newline", "1e2,3.5e3 # hot\n2,4\n3,5",
         {{100, 3500, 1}, {2, 4, 2}, {3, 5, 3}}, {}},
        {"kelvin and more than three", "273.15 6000\n343.15 450\n373.15 190\n298.15 2000\n",
         {{273.15, 6000, 1}, {343.15, 450, 2}, {373.15, 190, 3}, {298.15, 2000, 4}}, {}},
        // Only the first line may be a header.
        {"text in a later line", "T R\n1,2\n3,x\n5,6\n", {}, {3, "\"x\" is not a number"}},
        {"a number with a unit", "1,2\n3,4ohm\n5,6\n", {{1, 2, 1}, {3, 4, 2}, {5, 6, 3}}, {}},
        {"a number with a word after it", "1,2\n3,4oh\n5,6\n", {}, {2, "\"4oh\" is not a number"}},
        {"three fields", "1,2\n3,4,5\n6,7\n", {}, {2, "expected a temperature and a resistance: \"3,4,5\""}},
        {"semicolons", "1,2\n3;4\n6,7\n", {}, {2, "expected a temperature and a resistance: \"3;4\""}},
        {"zero resistance", "1,2\n3,0\n5,6\n", {}, {2, "resistance 0 is not positive"}},
        {"negative resistance", "1,-2\n3,4\n5,6\n", {}, {1, "resistance -2 is not positive"}},
        {"same resistance twice", "1,2\n3,4\n5,2\n", {}, {3, "resistance 2 is also on line 1"}},
        {"two points", "t,r\n1,2\n3,4\n", {}, {0, "2 points, but at least 3 are needed"}},
        {"nothing", "", {}, {0, "0 points, but at least 3 are needed"}},
        {"only a header", "temperature,resistance\n", {}, {0, "0 points, but at least 3 are needed"}},
    };
    for (const points_case& c : cases) check(c);
}

}  // namespace
}  // namespace thermtab

namespace thermtab {
namespace {

// unit_named_by_header gives 'C', 'F' or 'K', 0 when the header names no unit, and '?' when it
// names two. A letter inside the resistance column's unit, as in kΩ or (k), is not taken as
// kelvin.
TEST(PointsFile, HeaderNamesTheTemperatureUnit) {
    const struct {
        const char* header;
        char unit;
    } cases[] = {
        {"T(°C),R", 'C'},
        {"temp_c,resistance_ohm", 'C'},
        {"Temperature [degF]  Resistance [ohm]", 'F'},
        {"temperature (Celsius), resistance (kOhm)", 'C'},
        {"T/K R/Ohm", 'K'},
        {"Kelvin;Ohm", 'K'},
        {"temp \xE2\x84\x89, R", 'F'},  // the one-character degree Fahrenheit sign
        {"Fahrenheit", 'F'},
        {"T(°C),R(kΩ)", 'C'},   // "k" after the resistance column is not kelvin
        {"Temp R (k)", 0},
        {"temperature,resistance", 0},
        {"T(°C) or T(°F), R", '?'},
        {"Ohms Celsius", 'C'},  // columns are found in any order
    };
    for (const auto& c : cases) EXPECT_EQ(unit_named_by_header(c.header), c.unit) << c.header;
}

TEST(PointsFile, TablesThatAreNotPlainlyTablesAreRefused) {
    const points_case cases[] = {
        {"byte order mark", "\xEF\xBB\xBF" "1,2\n3,4\n5,6\n", {{1, 2, 1}, {3, 4, 2}, {5, 6, 3}}, {}},
        {"header naming a unit", "T(°C),R\n1,2\n3,4\n5,6\n", {{1, 2, 2}, {3, 4, 3}, {5, 6, 4}}, {}},
        {"repeated resistances in a fit", "1,2\n3,4\n5,4\n6,7\n", {{1, 2, 1}, {3, 4, 2}, {5, 4, 3}, {6, 7, 4}}, {}},
        {"mistyped first row", "-40,19o\n1,2\n3,4\n", {}, {1, "\"19o\" is not a number"}},
        {"first row with a point", ".5,10\n1,2\n3,4\n", {{0.5, 10, 1}, {1, 2, 2}, {3, 4, 3}}, {}},
        {"overflow", "1,2\n3,1e999\n5,6\n", {}, {2, "\"1e999\" is out of range for a number"}},
        {"underflow to zero", "1,2\n1e-400,4\n5,6\n", {}, {2, "\"1e-400\" is out of range for a number"}},
        {"NUL", std::string("1,2\n3,4\0" "5\n5,6\n", 14), {}, {2, "not a line of text (byte \\x00 at column 4): \"3,4\\x005\""}},
        {"not UTF-8", "1,2\n3,4 \xC3(\n5,6\n", {}, {2, "not a line of text (byte \\xc3 at column 5): \"3,4 \\xc3(\""}},
        {"escape character", "1,2\n\x1b[2J3,4\n5,6\n", {}, {2, "not a line of text (byte \\x1b at column 1): \"\\x1b[2J3,4\""}},
        {"two units", "T(C),T(F),R\n1,2\n3,4\n5,6\n", {}, {1, "the header names more than one temperature unit: \"T(C),T(F),R\""}},
    };
    // The NUL case gives its length, 14 bytes, explicitly, because building the string from the
    // literal alone would stop at the embedded zero. Refusals name the offending byte as lowercase
    // \xNN and its column counted from 1. 1e-400 is refused as out of range rather than read as
    // zero. A first row that looks like numbers, such as -40,19o or .5,10, is read as a row and
    // not as a header.
    for (const points_case& c : cases) check(c);
}

// A table read in pieces of every size gives the rows read at once.
TEST(PointsFile, PiecesOfAnySizeReadAlike) {
    std::string text = "# logged\nT(°C),R\r\n";
    for (int i = 0; i < 200; ++i) text += std::to_string(i - 40) + "," + std::to_string(100000 - 400 * i) + "\r\n";
    std::vector<table_row> whole;
    points_error error;
    ASSERT_TRUE(read_points(text, whole, error));
    // One-byte pieces split every CR LF pair and the multi-byte degree sign across add calls, so
    // the reader must carry a partial line from one call to the next.
    for (std::size_t piece : {1u, 2u, 7u, 64u, 1000u}) {
        points_reader reader;
        // substr clamps the last piece at the text's end, so no piece reads past it.
        for (std::size_t at = 0; at < text.size(); at += piece) ASSERT_TRUE(reader.add(std::string_view(text).substr(at, piece)));
        ASSERT_TRUE(reader.finish());
        EXPECT_EQ(reader.header_unit(), 'C');
        std::vector<calibration_point> points = reader.take_points();
        std::vector<int> lines = reader.take_lines();
        ASSERT_EQ(points.size(), whole.size()) << piece;
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i].temperature, whole[i].temperature);
            EXPECT_EQ(points[i].resistance, whole[i].resistance);
            EXPECT_EQ(lines[i], whole[i].line);
        }
    }
}

// Fields are read exactly as strtod reads them, short plain decimals too
// (which are read without it): random ones of every length and sign.
TEST(PointsFile, NumbersAreReadAsStrtodReadsThem) {
    // A fixed-seed 64-bit mixer gives the same 20000 numbers on every platform.
    std::uint64_t state = 99;
    auto next = [&] {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    };
    std::string table = "T,R\n";
    std::vector<std::string> written;
    for (int i = 0; i < 20000; ++i) {
        // The remainder is below 10^19, so the number has up to 19 digits.
        std::string digits = std::to_string(next() % 10000000000000000000ULL);
        // The digit string is cut to 1 to 17 characters: with 19 digits, 1 + next() % 17 gives
        // 1..17, and with a single digit the length stays 1.
        digits.resize(1 + next() % std::min<std::size_t>(digits.size(), 17));
        // When point is 0 or the full length, no decimal point is written and the field is an
        // integer.
        std::size_t point = next() % (digits.size() + 1);
        // About one field in three is negative.
        std::string text = next() % 3 == 0 ? "-" : "";
        text.append(digits, 0, point);
        if (point > 0 && point < digits.size()) text.append(1, '.');
        text.append(digits, point, std::string::npos);
        // The first field is forced to -0, so the sign of a negative zero is checked.
        if (i == 0) text = "-0";
        written.push_back(text);
        // The resistance i + 1 keeps every resistance positive and distinct, since a repeated or
        // non-positive resistance could get the table refused.
        table += text + "," + std::to_string(i + 1) + "\n";
    }
    std::vector<table_row> rows;
    points_error error;
    ASSERT_TRUE(read_points(table, rows, error)) << error.line << ": " << error.what;
    ASSERT_EQ(rows.size(), written.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        double expected = std::strtod(written[i].c_str(), nullptr);
        // memcmp compares the bit patterns, so -0.0 and 0.0 count as different here, while
        // EXPECT_EQ on doubles treats them as equal.
        EXPECT_EQ(std::memcmp(&rows[i].temperature, &expected, sizeof expected), 0) << written[i];
    }
}

}  // namespace
}  // namespace thermtab

namespace thermtab {
namespace {

// Headers as makers, spreadsheets and loggers write them: what each says the
// rows are (the temperatures' unit, what the second column holds, the value
// of "2" in it), or why it is refused.
TEST(PointsFile, HeadersAreReadOrRefusedByTheirWords) {
    const struct {
        std::string header;
        char unit;
        row_quantity quantity;
        // two is the first row's cell "2" after the header's unit scales it. For example, mV gives
        // 0.002, kΩ gives 2000 and MOhm gives 2000000.
        double two;                // the cell "2" as read
        std::string refused = "";  // the start of the refusal
    } cases[] = {
        // Volts, by name or unit, and their multiples.
        {"T(°C),mV", 'C', row_quantity::volts, 0.002},
        {"T(°C),V", 'C', row_quantity::volts, 2},
        {"T(°C),U", 'C', row_quantity::volts, 2},
        {"T,U[V]", 0, row_quantity::volts, 2},
        {"T(°C),U[kV]", 'C', row_quantity::volts, 2000},
        {"T(°C),U[µV]", 'C', row_quantity::volts, 0.000002},
        {"T(°C),voltage (kV)", 'C', row_quantity::volts, 2000},
        {"T(°C),U [mV]", 'C', row_quantity::volts, 0.002},
        // Names makers give the resistance column.
        {"T(°C),R_nom (kΩ)", 'C', row_quantity::ohms, 2000},
        {"T(°C),R_center [kOhm]", 'C', row_quantity::ohms, 2000},
        {"T(°C),Rnom (kΩ)", 'C', row_quantity::ohms, 2000},
        {"T  Rnom (kΩ)", 0, row_quantity::ohms, 2000},
        {"T(°C),Rtyp", 'C', row_quantity::ohms, 2},
        {"T(°C),R_T", 'C', row_quantity::ohms, 2},
        {"T(°C),R25 [Ohm]", 'C', row_quantity::ohms, 2},
        {"temperature_c,resistance_kohm", 'C', row_quantity::ohms, 2000},
        {"T [°C], R (k)", 'C', row_quantity::ohms, 2000},
        {"T/K R/MOhm", 'K', row_quantity::ohms, 2000000},
        // Counts.
        {"T(°C),adc_count", 'C', row_quantity::counts, 2},
        {"Temp (°C), ADC count", 'C', row_quantity::counts, 2},
        // Refused, naming the word.
        {"T(°C),U[A]", 0, row_quantity::ohms, 0, "the header names a unit thermtab does not know, \"A\", on the volts column \"U\""},
        {"T(°C),U[V ohm]", 0, row_quantity::ohms, 0, "the header puts a resistance unit, \"ohm\", on the volts column \"U\""},
        {"T(°C),R[V]", 0, row_quantity::ohms, 0, "the header puts a unit of volts, \"V\", on the resistance column \"R\""},
        {"T(°C),counts[kOhm]", 0, row_quantity::ohms, 0, "the header puts a unit, \"kOhm\", on the counts column \"counts\": counts have none"},
        {"T(°C),R(nominal)", 0, row_quantity::ohms, 0, "the header names a unit thermtab does not know, \"nominal\", on the resistance column \"R\""},
        {"T(°C),R(kΩ),R(Ω)", 0, row_quantity::ohms, 0, "the header names 3 columns, \"T\", \"R\" and \"R\", but the rows have two"},
        {"T(°C),R(kΩ),U(V),counts", 0, row_quantity::ohms, 0, "the header names both volts and counts"},
        {"T(°F),R(°C)", 0, row_quantity::ohms, 0, "the header puts a temperature unit, \"°C\", on the resistance column \"R\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        points_reader reader;
        // The three rows meet the three-point minimum, so any refusal comes from the header alone.
        bool read = reader.add(c.header + "\n0,2\n50,3\n100,4\n") && reader.finish();
        if (!c.refused.empty()) {
            ASSERT_FALSE(read);
            EXPECT_EQ(reader.error().line, 1);
            EXPECT_EQ(reader.error().what.substr(0, c.refused.size()), c.refused) << reader.error().what;
            continue;
        }
        ASSERT_TRUE(read) << reader.error().what;
        EXPECT_EQ(reader.header_unit(), c.unit);
        EXPECT_EQ(reader.quantity(), c.quantity);
        // resistance holds the second column whatever it measures, including volts and counts.
        EXPECT_EQ(reader.take_points().at(0).resistance, c.two);
    }
}

}  // namespace
}  // namespace thermtab

namespace thermtab {
namespace {

// Rows measured both ways, as factory service tables print them: a
// temperature, a resistance (a maker's range read as its middle) and the
// volts the controller reads; the third column's cells kept as bands.
TEST(PointsFile, RowsMeasuredBothWaysAndRanges) {
    points_reader reader;
    // The second column is in kΩ, and each range there is read as its middle: 7.0 - 11.4 gives
    // (7000 + 11400) / 2 = 9200 ohms, with the band 7000 to 11400. A single value such as 0.25
    // gives a band with low equal to high, 250.
    ASSERT_TRUE(reader.add("T(°C),R (kΩ),U[V]\n-10,7.0 - 11.4,4.4\n20,2.1-2.9,3.5\n50,0.68 – 1.00,2.2\n90,0.25,0.85 - 0.95\n") &&
                reader.finish())
        << reader.error().what;
    EXPECT_TRUE(reader.both());
    EXPECT_EQ(reader.second_quantity(), row_quantity::volts);
    std::vector<calibration_point> rows = reader.take_points();
    std::vector<value_band> bands = reader.take_bands(), volts = reader.take_second();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].resistance, (7000.0 + 11400.0) / 2);
    EXPECT_EQ(bands[0].low, 7000.0);
    EXPECT_EQ(bands[0].high, 11400.0);
    EXPECT_EQ(bands[2].low, 680.0);  // an en dash too
    EXPECT_EQ(bands[3].low, 250.0);
    EXPECT_EQ(bands[3].high, 250.0);
    EXPECT_EQ(volts[0].low, 4.4);
    EXPECT_EQ(volts[3].low, 0.85);
    EXPECT_EQ(volts[3].high, 0.95);
    // The counts and the temperature take no range, and a missing third cell is said.
    for (const char* text : {"T(°C),R,counts\n0,6000,200-210\n", "T(°C),R,U\n0-5,6000,3\n", "T(°C),R,U\n0,6000\n"}) {
        points_reader refused;
        EXPECT_FALSE(refused.add(text) && refused.finish()) << text;
        EXPECT_EQ(refused.error().line, 2) << text;
    }
}

}  // namespace
}  // namespace thermtab

namespace thermtab {
namespace {

// Files as datasheets, spreadsheets and loggers write them: what each is
// read as (its first rows: °C or °F as written, ohms, and lines; the band of
// a maker's min and max), or the start of its one-line refusal.
TEST(PointsFile, TablesAsSpreadsheetsAndLoggersWriteThem) {
    struct row {
        double temperature, resistance;
        int line;
    };
    const struct {
        const char* name;
        // Only the rows listed here are checked, so a case may list fewer rows than the table
        // holds.
        std::string text;
        std::vector<row> rows;                // the first rows read
        std::string refused = "";             // the start of the refusal
        std::string note = "";                // a note the reader gives
        std::vector<value_band> bands = {};   // the first rows' bands
    } cases[] = {
        {"semicolons and decimal commas", "Temp [°C]; R [kΩ]\n-40; 45,313\n0; 5,896\n40; 1,175\n",
         {{-40, 45313, 2}, {0, 5896, 3}, {40, 1175, 4}}},
        {"tabs and decimal commas", "T (°C)\tR (kΩ)\n-40\t45,3\n0\t5,896\n40\t1,175\n", {{-40, 45300, 2}, {0, 5896, 3}}},
        {"a column of thousands", "T (°C)\tR (ohm)\n-40\t1,900,300\n0\t100,700\n40\t1,175\n",
         {{-40, 1900300, 2}, {0, 100700, 3}, {40, 1175, 4}}},
        {"commas nothing decides", "T (°C)\tR (ohm)\n-40\t100,700\n0\t45,313\n40\t1,175\n", {},
         "\"100,700\" may be 100.700 (a decimal comma) or 100700 (a thousands separator), and no cell of its column "
         "tells which"},
        {"decimal and thousands in one column", "T (°C)\tR (ohm)\n-40\t1,900,300\n0\t5,8\n40\t1175\n", {},
         "a comma is a decimal point on line 3 and a thousands separator on line 2 of the same column"},
        {"every cell quoted", "\"T (°C)\",\"R (kΩ)\"\n\"-40\",\"45,3\"\n\"0\",\"5,896\"\n\"40\",\"1,175\"\n",
         {{-40, 45300, 2}, {0, 5896, 3}}},
        {"min, nom and max apart by blanks", "T (°C)  Rmin (kΩ)  Rnom (kΩ)  Rmax (kΩ)\n-40 43.0 45.313 47.6\n0 5.7 5.896 6.1\n"
                                             "40 1.15 1.175 1.2\n",
         {{-40, 45313, 2}, {0, 5896, 3}}, "", "", {{43000, 47600}, {5700, 6100}}},
        {"R_min, R nom, R max [kΩ]", "T (°C),R_min,R nom,R max [kΩ]\n-40,43.0,45.313,47.6\n0,5.7,5.896,6.1\n40,1.15,1.175,1.2\n",
         {{-40, 45313, 2}, {0, 5896, 3}}, "", "", {{43000, 47600}, {5700, 6100}}},
        {"min and max alone: a range", "T (°C),Rmin (kΩ),Rmax (kΩ)\n-40,43.0,47.6\n0,5.7,6.1\n40,1.15,1.2\n",
         {{-40, 45300, 2}, {0, 5900, 3}}, "", "", {{43000, 47600}, {5700, 6100}}},
        {"a min above its max", "T (°C),Rmin,Rnom,Rmax\n-40,47,45,43\n0,5.7,5.9,6.1\n40,1.1,1.2,1.3\n", {},
         "the row's min, 47, lies above its max, 43"},
        {"a logger's clock first", "Time (s),Coolant ADC,Thermometer (°F)\n0,230,20\n10,200,60\n20,150,110\n",
         {{20, 230, 2}, {60, 200, 3}}, "", "the column \"Time\" (a clock) is left out"},
        {"the thermometer between", "Time (s),Thermometer (°F),Coolant ADC\n0,20,230\n10,60,200\n20,110,150\n",
         {{20, 230, 2}, {60, 200, 3}}},
        {"the resistance first", "resistance,temperature_c\n6000,0\n450,70\n190,100\n", {{0, 6000, 2}, {70, 450, 3}}},
        {"no temperature column", "Time (s),Coolant ADC\n0,200\n1,190\n2,180\n", {},
         "the header names no temperature column (it names \"Time\" and \"Coolant ADC\"); name the thermometer's column"},
        {"a unit that is no temperature's", "T (s),R\n0,200\n1,190\n2,180\n", {},
         "the header names a unit thermtab does not know, \"s\", on the temperature column \"T\""},
        {"three resistances", "T,R,R,R\n0,1,2,3\n", {}, "the header names 4 columns"},
        {"Windows-1252, as a spreadsheet saves CSV on Windows", std::string("T (\xB0" "C),R (kOhm)\n-40,45.313\n0,5.896\n40,1.175\n"),
         {{-40, 45313, 2}, {0, 5896, 3}}, "", "read as Windows-1252"},
        {"UTF-16, as a spreadsheet saves Unicode text", [] {
             // After a two-byte prefix, each ASCII character is followed by a zero byte, which is
             // how UTF-16 lays out those characters in little-endian order.
             std::string u16 = "\xFF\xFE";
             for (char c : std::string("T (C)\tR (kOhm)\r\n-40\t45,31\r\n0\t5,896\r\n40\t1,175\r\n")) u16 += std::string(1, c) + '\0';
             return u16;
         }(),
         {{-40, 45310, 2}, {0, 5896, 3}}},
        {"a stray byte in a row stays refused", "1,2\n3,4 \xC3(\n5,6\n", {}, "not a line of text (byte \\xc3 at column 5)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        points_reader reader;
        bool read = reader.add(c.text) && reader.finish();
        if (!c.refused.empty()) {
            ASSERT_FALSE(read);
            EXPECT_EQ(reader.error().what.substr(0, c.refused.size()), c.refused) << reader.error().what;
            continue;
        }
        ASSERT_TRUE(read) << reader.error().what;
        std::vector<calibration_point> points = reader.take_points();
        std::vector<int> lines = reader.take_lines();
        std::vector<value_band> bands = reader.take_bands();
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            ASSERT_LT(i, points.size());
            // EXPECT_DOUBLE_EQ allows four units in the last place, so scaled values such as
            // 45,313 kΩ need not be exactly 45313.
            EXPECT_DOUBLE_EQ(points[i].temperature, c.rows[i].temperature) << i;
            EXPECT_DOUBLE_EQ(points[i].resistance, c.rows[i].resistance) << i;
            EXPECT_EQ(lines[i], c.rows[i].line) << i;
        }
        for (std::size_t i = 0; i < c.bands.size(); ++i) {
            ASSERT_LT(i, bands.size());
            EXPECT_DOUBLE_EQ(bands[i].low, c.bands[i].low) << i;
            EXPECT_DOUBLE_EQ(bands[i].high, c.bands[i].high) << i;
        }
        std::vector<std::string> notes = reader.take_notes();
        if (!c.note.empty()) {
            // When a note is expected, exactly one note must be given and it must contain that
            // text. Notes from other cases are not checked.
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_NE(notes[0].find(c.note), std::string::npos) << notes[0];
        }
    }
}

}  // namespace
}  // namespace thermtab
