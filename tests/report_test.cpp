/*
 * Checks the text that write_tables produces in the console view and in the two include-file
 * views, and checks the helpers table_integer, coolant_byte and density_factor. The Report fixture
 * holds a request s and a report_texts t that starts as the console-only view. A test changes s or
 * switches views on, then write_tables solves the coefficients, computes the curve for the
 * configured circuit and writes into t's in-memory buffers. Those buffers are split into lines for
 * comparison. Row positions follow from fixed header lengths, so every index shifts when the
 * header gains or loses lines.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "report/report.h"
#include "sensor/thermistor.h"

namespace thermtab {
namespace {

// Splits only on '\n' with getline, so a trailing newline yields no empty last element and any
// '\r' stays inside its line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The three views of the report, as text.
class Report : public ::testing::Test {
protected:
    // The tables are collected in memory and read from there; no file is made.
    void open_files() {
        // Turns on both file views and silences the console, so a test that also wants console
        // text must set console_enabled back to true afterwards.
        t.cts_on = true;
        t.iat_on = true;
        t.console_enabled = false;
    }
    void write_tables() {
        // The coefficients come from s first, and the curve is then computed for s.wired(), the
        // circuit as configured, so changes to s must be made before this call.
        coefficients c = solve_coefficients(s);
        thermtab::write_tables(t, s, c, compute_curve(c, s.wired()));
    }
    // Takes the length from size() rather than from a terminator, so the text is compared exactly
    // as it was written.
    static std::string text_of(const text_buffer& b) { return std::string(b.data(), b.size()); }
    std::string console_text() { return text_of(t.console); }
    std::vector<std::string> console() { return lines_of(console_text()); }
    std::vector<std::string> coolant() { return lines_of(text_of(t.cts)); }
    std::vector<std::string> air() { return lines_of(text_of(t.iat)); }

    // A default request is the built-in sensor with the stock bias, and the BuiltInSensor tests
    // read that sensor back.
    request s;
    report_texts t = views_of(request{});  // the console alone, as a run without options
};

TEST_F(Report, BuiltInSensorOnConsole) {
    write_tables();
    std::vector<std::string> out = console();
    // 7 header lines plus 256 rows, one for each count from 0 to 255, make 263.
    ASSERT_EQ(out.size(), 263u);
    std::vector<std::string> head(out.begin(), out.begin() + 8);
    EXPECT_EQ(head, (std::vector<std::string>{
                        "; thermtab v.2.2",
                        ";",
                        "; GM 121 463 12 sensor data.",
                        ";",
                        "; Known Steinhart-Hart coefficients: A=0.00149032  B=0.00022746  C=1.1639e-007",
                        "",
                        "ADC -        Res       Temp    Density",
                        "  0 - sensor failure.",
                    }));
    // The console's row for count n is line 7 + n.
    EXPECT_EQ(out[7 + 1], "  1 -       9.80     435.44      59.01");
    EXPECT_EQ(out[7 + 15], " 15 -     155.63     218.71      77.86");  // R is exactly 155.625
    EXPECT_EQ(out[7 + 85], " 85 -    1245.00     111.12      92.54");
    EXPECT_EQ(out[7 + 128], "128 -    2509.61      81.41      97.62");
    EXPECT_EQ(out[7 + 170], "170 -    4980.00      54.83     102.66");
    // Count 254 is the largest resistance and so the coldest temperature in the table.
    EXPECT_EQ(out[7 + 254], "254 -  632460.00     -85.14     141.02");
    // Counts 0 and 255 print a failure text instead of numbers.
    EXPECT_EQ(out[7 + 255], "255 - sensor failure.");
}

TEST_F(Report, BuiltInSensorIncludeFiles) {
    open_files();
    write_tables();
    // With the console disabled nothing reaches it, even though both tables are written.
    EXPECT_EQ(console_text(), "");
    std::vector<std::string> cts = coolant(), iat = air();
    // 9 header lines plus 256 DB lines make 265.
    ASSERT_EQ(cts.size(), 265u);
    ASSERT_EQ(iat.size(), 265u);
    EXPECT_EQ(cts[3], "; For use with 2490 ohm bias resistor installed at R7.");
    EXPECT_EQ(iat[3], "; For use with 2490 ohm bias resistor installed at R4.");
    EXPECT_EQ(cts[7], "THERMFACTOR:");
    EXPECT_EQ(iat[7], "AIRDENFACTOR:");
    EXPECT_EQ(cts[8], "\t\t\t; ADC - Temp (dF)");
    // The DB line for count n is line 9 + n.
    struct {
        int adc;
        const char* coolant;
        const char* air;
    } rows[] = {
        {0, "\tDB\t210T\t;   0 - sensor failure.", "\tDB\t100T\t;   0 - sensor failure."},
        {1, "\tDB\t255T\t;   1 -  435.4", "\tDB\t 59T\t;   1 -  435.4"},
        {253, "\tDB\t  0T\t; 253 - -68.9", "\tDB\t135T\t; 253 - -68.9"},
        {254, "\tDB\t  0T\t; 254 - -85.1", "\tDB\t141T\t; 254 - -85.1"},
        {255, "\tDB\t210T\t; 255 - sensor failure.", "\tDB\t100T\t; 255 - sensor failure."},
    };
    // Failure counts carry fixed bytes, 210 in coolant and 100 in air. Count 1 at 435.4 F clamps
    // to 255 and counts 253 and 254 clamp to 0 in coolant, as CoolantByte checks, while the air
    // bytes keep rising.
    for (const auto& r : rows) {
        EXPECT_EQ(cts[9 + r.adc], r.coolant);
        EXPECT_EQ(iat[9 + r.adc], r.air);
    }
}

TEST_F(Report, FileOpenWhileConsoleOnGetsEverything) {
    // The fixture's view keeps the console on, so enabling the coolant file adds that view without
    // silencing the console.
    t.cts_on = true;
    write_tables();
    EXPECT_EQ(console().size(), 263u);
    EXPECT_EQ(coolant().size(), 265u);
}

TEST_F(Report, ConfirmationBlockAfterSolve) {
    open_files();
    t.console_enabled = true;
    // An empty label still prints its line, as "; ", unlike a label with no value.
    s.label = "";
    s.sensor.measured = true;
    // The points are 0, 70 and 100 °C, which the confirmation block shows as 32, 158 and 212 F.
    s.sensor.points = {{{celsius_to_kelvin(0.0), 6000.0}, {celsius_to_kelvin(70.0), 450.0}, {celsius_to_kelvin(100.0), 190.0}}};
    write_tables();
    std::vector<std::string> out = console(), cts = coolant(), iat = air();
    // Measured points add a 7-line confirmation block: 263 + 7 = 270 and 265 + 7 = 272, so DB
    // lines now start at 16.
    ASSERT_EQ(out.size(), 270u);
    ASSERT_EQ(cts.size(), 272u);
    ASSERT_EQ(iat.size(), 272u);
    std::vector<std::string> expected_head = {
        "; thermtab v.2.2",
        ";",
        "; ",
        ";",
        "; Computed Steinhart-Hart coefficients: A=0.00134133  B=0.000248512  C=2.39564e-007",
        ";",
        "; Input data confirmation (2nd and 3rd columns had better be the same):",
        ";",
        ";    Resistance    Input Temp     Computed",
        ";       6000.00         32.00        32.00",
        ";        450.00        158.00       158.00",
        ";        190.00        212.00       212.00",
        "",
        "ADC -        Res       Temp    Density",
    };
    EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + 14), expected_head);
    EXPECT_EQ(cts[14], "THERMFACTOR:");
    EXPECT_EQ(cts[16 + 128], "\tDB\t109T\t; 128 -  69.5");
    EXPECT_EQ(iat[16 + 128], "\tDB\t 99T\t; 128 -  69.5");
    EXPECT_EQ(cts[16 + 85], "\tDB\t142T\t;  85 -  103.0");
    EXPECT_EQ(iat[16 + 85], "\tDB\t 93T\t;  85 -  103.0");
    // The circuit is unchanged, so count 85 keeps its 1245.00 ohm. Only the temperature moves,
    // from 111.12 to 103.0.
    EXPECT_EQ(out[14 + 85].substr(0, 17), " 85 -    1245.00 ");
}

TEST_F(Report, LabelIsCopiedLiterally) {
    open_files();
    t.console_enabled = true;
    // Printf conversions in the label must come out literally, so the label is never used as a
    // format.
    s.label = "50% %d %s %%";
    write_tables();
    EXPECT_EQ(console()[2], "; 50% %d %s %%");
    EXPECT_EQ(coolant()[2], "; 50% %d %s %%");
    EXPECT_EQ(air()[2], "; 50% %d %s %%");
}

TEST_F(Report, LineBreaksInLabelStayInsideComments) {
    // Found by fuzzing: a label with line breaks put its later lines, a DB
    // directive among them, into the table file as assembler statements.
    open_files();
    // Each of "\n", "\r\n" and "\r" counts as one break. Each piece gets its own "; " line, and
    // the trailing "\n" leaves an empty "; " line.
    s.label = "first\n\tDB\t99T\r\nthird\rfourth\n";
    s.program_name = "therm\ntab";
    write_tables();
    std::vector<std::string> cts = coolant();
    std::vector<std::string> expected = {"; therm", "; tab v.2.2", ";", "; first", "; \tDB\t99T", "; third", "; fourth", "; "};
    EXPECT_EQ(std::vector<std::string>(cts.begin(), cts.begin() + 8), expected);
    // The name's break splits "therm" from "tab v.2.2", and the label adds four more lines.
    EXPECT_EQ(cts.size(), 265u + 1u + 4u);  // one break in the name, four in the label
    int db_lines = 0;
    for (const std::string& line : cts) db_lines += line.rfind("\tDB\t", 0) == 0;
    // Exactly 256 lines may start with a DB directive, one for each count, so none of the label's
    // text leaked out as a statement.
    EXPECT_EQ(db_lines, 256);
}

TEST_F(Report, NoLabelLine) {
    open_files();
    t.console_enabled = true;
    s.label.reset();
    write_tables();
    std::vector<std::string> out = console();
    EXPECT_EQ(out.size(), 262u);
    EXPECT_EQ(coolant().size(), 264u);
    EXPECT_EQ(air().size(), 264u);
    EXPECT_EQ(out[2], ";");
}

TEST_F(Report, ZeroBiasGivesUnclampedDensity) {
    open_files();
    // With zero bias every count gives zero resistance. log(0) is -inf, so 1/T goes to zero, T to
    // 0 K and the reading to -459.7 F. Coolant clamps to 0 while the air factor is not clamped.
    s.bias = 0.0;
    write_tables();
    std::vector<std::string> cts = coolant(), iat = air();
    EXPECT_EQ(cts[3], "; For use with 0 ohm bias resistor installed at R7.");
    for (int adc = 1; adc <= 254; ++adc) {
        std::string n = std::to_string(adc);
        // Right-aligns the count to three columns, as the table comments print it.
        n.insert(0, 3 - n.size(), ' ');
        EXPECT_EQ(cts[9 + adc], "\tDB\t  0T\t; " + n + " - -459.7");
        EXPECT_EQ(iat[9 + adc], "\tDB\t1760705T\t; " + n + " - -459.7");
    }
}

TEST_F(Report, EmitSelectsChannels) {
    // The format is a template argument. OUT_ALL reaches only the enabled console, and the coolant
    // and air channels are off here, so they receive nothing.
    emit<"once %d\n">(t, OUT_ALL, 1);
    emit<"nowhere\n">(t, OUT_IAT);
    emit<"nowhere\n">(t, OUT_CTS);
    EXPECT_EQ(console_text(), "once 1\n");
    EXPECT_EQ(t.cts.size(), 0u);
}

TEST(TableInteger, TruncatesAndKeepsLow32Bits) {
    const double inf = std::numeric_limits<double>::infinity();
    struct {
        double value;
        int expected;
    } cases[] = {
        {141.99, 141},
        {-1.9, -1},
        {1760705.3, 1760705},
        {4294967301.0, 5},                  // 2^32 + 5
        {2147483648.0, -2147483648},        // 2^31 wraps to the sign bit
        {9223372036854774784.0, -1024},     // largest double below 2^63: low bits 2^32 - 1024
        {9223372036854775808.0, 0},         // 2^63
        {-9223372036854775808.0, 0},
        {inf, 0},
        {-inf, 0},
        {std::nan(""), 0},
    };
    // Streaming c.value adds the failing input to the message.
    for (const auto& c : cases) EXPECT_EQ(table_integer(c.value), c.expected) << c.value;
}

TEST(CoolantByte, HeldToTableRange) {
    const double inf = std::numeric_limits<double>::infinity();
    struct {
        double fahrenheit;
        int expected;
    } cases[] = {
        {215.0, 255}, {215.1, 255}, {inf, 255}, {81.41, 121}, {-39.5, 0},
        {-40.0, 0},   {-40.1, 0},   {-inf, 0},  {std::nan(""), 0},
    };
    // The cases fit Fahrenheit plus 40, truncated and held to 0..255: 81.41 gives 121.41, which
    // becomes 121; 215 gives 255; -39.5 gives 0.5, which becomes 0. NaN maps to 0.
    for (const auto& c : cases) EXPECT_EQ(coolant_byte(c.fahrenheit), c.expected) << c.fahrenheit;
}

TEST(DensityFactor, HundredPercentNearSixtyEightAndAHalf) {
    EXPECT_NEAR(density_factor(68.51), 100.0, 0.01);
    // The factor falls as temperature rises. In the console, 81.41 F reads 97.62.
    EXPECT_GT(density_factor(0.0), density_factor(100.0));
}

}  // namespace
}  // namespace thermtab
