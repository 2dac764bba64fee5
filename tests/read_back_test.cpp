// Tables read back: the include file reader, and coefficients found from
// the bytes alone that give every byte again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "command_line.h"
#include "checks/checks.h"
#include "report/report.h"
#include "readers/include_file_reader.h"
#include "table/read_back.h"
#include "sensor/thermistor.h"

namespace thermtab {
namespace {

// The include file of one kind these settings give, as a run writes it.
std::string table_text(const request& s, table_kind kind) {
    report_texts views;
    (kind == table_kind::coolant ? views.cts_on : views.iat_on) = true;
    coefficients c = solve_coefficients(s);
    write_tables(views, s, c, compute_curve(c, s.wired()));
    const text_buffer& text = kind == table_kind::coolant ? views.cts : views.iat;
    return std::string(text.data(), text.size());
}

// What the checks find in the tables of `s`.
std::vector<std::string> findings_of(const request& s) {
    coefficients c = solve_coefficients(s);
    return check_settings(s, c, compute_curve(c, s.wired()));
}

table_bytes bytes_of(const std::string& text) {
    table_bytes t;
    include_error error;
    EXPECT_TRUE(read_include_file(text, t, error)) << error.line << ": " << error.what;
    return t;
}

// A run of known coefficients on the wiring of `s`: what --read prints.
request with_coefficients(const request& s, const coefficients& c) {
    request again;
    again.bias = s.bias;
    again.circuit = s.circuit;
    again.sensor.A = c.A;
    again.sensor.B = c.B;
    again.sensor.C = c.C;
    return again;
}

// Reads both tables of `s` back and checks that the coefficients found give
// the same 256 bytes of each again, worked out by a run of their own.
void expect_round_trip(const request& s) {
    std::vector<table_bytes> tables = {bytes_of(table_text(s, table_kind::coolant)),
                                       bytes_of(table_text(s, table_kind::air))};
    read_back found = read_coefficients(s.wired(), tables);
    ASSERT_TRUE(found.found) << found.missed.size() << " counts missed";
    request again = with_coefficients(s, found.c);
    EXPECT_EQ(bytes_of(table_text(again, table_kind::coolant)).bytes, tables[0].bytes);
    EXPECT_EQ(bytes_of(table_text(again, table_kind::air)).bytes, tables[1].bytes);
}

TEST(ReadBack, RoundTripOfKnownSensors) {
    const std::vector<const char*> cases[] = {
        {},                                                  // the built-in sensor
        {"-t0,70,100", "-r6000,450,190", "-C"},              // the usage example
        {"-t-40,25,125", "-r247565,10000,556", "-C"},        // C slightly negative
        {"-b100000"},                                        // cold: 0 over much of the range
        {"-b50"},                                            // hot: 255 over much of the range
        {"--sensor", "bmw"},                                 // a fitted table
        {"--supply", "5", "--adc-ref", "3.3", "--divider", "10000,20000"},  // failures the circuit makes
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.empty() ? "built-in" : args[0]);
        request s;
        ASSERT_EQ(testing::parse(args, s), parse_accepted);
        expect_round_trip(s);
    }
}

// splitmix64, uniform in [0, 1): the same numbers on every platform.
struct uniform_numbers {
    std::uint64_t state;
    double operator()() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return static_cast<double>((z ^ (z >> 31)) >> 11) * 0x1p-53;
    }
};

// A sensor as they come: 1 to 100 kOhm at 25 °C, beta 3000 to 4500 K, a
// third coefficient up to 2e-7, any bias from 500 ohm to 20 kOhm.
request random_sensor(uniform_numbers& next) {
    double r25 = 1000.0 * std::pow(100.0, next());
    double beta = 3000.0 + 1500.0 * next();
    request s;
    s.sensor.B = 1.0 / beta;
    s.sensor.C = 2e-7 * next();
    s.sensor.A = 1.0 / 298.15 - s.sensor.B * std::log(r25) - s.sensor.C * std::pow(std::log(r25), 3.0);
    s.bias = 500.0 * std::pow(40.0, next());
    return s;
}

// Sensors as they come, plausible when the checks find nothing wrong with
// the tables (a 100 kOhm sensor on a 500 ohm bias runs the curve past
// infinity at the hot end).
TEST(ReadBack, RoundTripOfRandomPlausibleSensors) {
    uniform_numbers next{2026};
    int plausible = 0;
    while (plausible < 50) {
        request s = random_sensor(next);
        if (!findings_of(s).empty()) continue;
        SCOPED_TRACE(plausible);
        ++plausible;
        expect_round_trip(s);
    }
}

// One byte edited by hand, anywhere, in tables of sensors as they come, with
// and without a circuit, one table read or both: the edited count is among
// those named, or the edited tables are ones a curve gives, and the
// coefficients printed give them byte for byte.
TEST(ReadBack, EveryCountWhoseByteAloneDisagreesIsNamed) {
    uniform_numbers next{25};
    int cases = 0, named = 0, consistent = 0;
    while (cases < 160) {
        request s = random_sensor(next);
        if (cases % 2 == 1) {  // a board's circuit: a 5 V pull-up into a 3.3 V ADC, or a divider
            s.circuit.supply = 5.0;
            s.circuit.adc_ref = next() < 0.5 ? 3.3 : 5.0;
            if (next() < 0.5) {
                s.circuit.divider_top = 10000.0;
                s.circuit.divider_bottom = 20000.0;
            }
            if (next() < 0.3) s.circuit.parallel = 100000.0;
        }
        if (!findings_of(s).empty()) continue;
        SCOPED_TRACE(cases);
        ++cases;
        std::vector<table_bytes> tables = {bytes_of(table_text(s, table_kind::coolant)),
                                           bytes_of(table_text(s, table_kind::air))};
        std::size_t which = next() < 0.5 ? 0 : 1;
        int count = static_cast<int>(next() * 256.0);
        // Half of them a step or two off, as a hand edit often is; the rest any other byte.
        int was = tables[which].bytes[count], now = static_cast<int>(next() * 255.0);
        if (next() < 0.5) now = std::clamp(was + (next() < 0.5 ? -1 : 1) * (next() < 0.5 ? 1 : 2), 0, 255);
        else if (now >= was) ++now;
        if (now == was) now = was == 0 ? 1 : was - 1;
        tables[which].bytes[count] = now;
        if (next() < 0.3) tables = {tables[which]};  // the edited table alone
        read_back found = read_coefficients(s.wired(), tables);
        if (found.found) {
            ++consistent;
            request again = with_coefficients(s, found.c);
            for (const table_bytes& t : tables) EXPECT_EQ(bytes_of(table_text(again, t.kind)).bytes, t.bytes);
            continue;
        }
        ++named;
        EXPECT_NE(std::find(found.alternatives.begin(), found.alternatives.end(), count), found.alternatives.end())
            << "count " << count << " edited from " << was;
        // The coefficients printed give every byte but the first named.
        EXPECT_EQ(found.missed, std::vector<int>{found.alternatives.front()});
    }
    EXPECT_GT(named, 100);  // most single edits are not a curve's
    RecordProperty("consistent", consistent);
}

TEST(ReadBack, AByteNoCurveGivesIsNamed) {
    request s;
    table_bytes t = bytes_of(table_text(s, table_kind::coolant));
    t.bytes[100] += 5;  // a hand edit: 5 °F off in the middle of the curve
    read_back found = read_coefficients(s.wired(), std::vector<table_bytes>{t});
    EXPECT_FALSE(found.found);
    EXPECT_EQ(found.missed, std::vector<int>{100});  // its neighbours are a degree a count apart
    EXPECT_EQ(found.alternatives, std::vector<int>{100});
}

TEST(ReadBack, IntervalsOfBytes) {
    EXPECT_EQ(interval_text(table_kind::coolant, interval_of(table_kind::coolant, 109)), "69.00 <= T < 70.00");
    EXPECT_EQ(interval_text(table_kind::coolant, interval_of(table_kind::coolant, 255)), "T >= 215.00");
    EXPECT_EQ(interval_text(table_kind::coolant, interval_of(table_kind::coolant, 0)), "T < -39.00");
    // 37.943 x 24055.809... x 100 / 1728 = 52820.97: density 100 % is
    // 528.21 - 459.7 = 68.51 °F, 101 % is 522.98 - 459.7 = 63.28 °F.
    EXPECT_EQ(interval_text(table_kind::air, interval_of(table_kind::air, 100)), "63.28 < T <= 68.51");
}

TEST(IncludeFile, EverySpellingOfAByte) {
    std::string text = "; a table from somewhere else\r\n\r\nTHERMFACTOR:\r\n";
    const char* spellings[] = {"\tDB\t255T", "  DB 255", "\tdb $FF", "\tDB\t0FFh", "\tDb\t0ffH ; hot", "DB\t255t"};
    for (int i = 0; i < 256; ++i) text += std::string(spellings[i % 6]) + "\r\n";
    table_bytes t = bytes_of(text);
    EXPECT_EQ(t.kind, table_kind::coolant);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(t.bytes[i], 255) << i;
    EXPECT_EQ(t.lines[0], 4);
}

TEST(IncludeFile, WhatIsNoTableIsRefusedWithItsLine) {
    std::string rows;
    for (int i = 0; i < 256; ++i) rows += "\tDB\t10T\n";
    const struct {
        const char* name;
        std::string text;
        include_error error;
    } cases[] = {
        {"no label", rows, {1, "expected comments, then the THERMFACTOR: or AIRDENFACTOR: label: \"DB\t10T\""}},
        {"a word", "AIRDENFACTOR:\n" + rows.substr(0, 8 * 10) + "\tDW\t10\n", {12, "expected a DB line: \"DW\t10\""}},
        {"past a byte", "THERMFACTOR:\n\tDB\t256\n", {2, "expected one byte, 0 to 255 (255, 255T, $FF or 0FFh): \"DB\t256\""}},
        {"a name", "THERMFACTOR:\n\tDB\tFFh\n", {2, "expected one byte, 0 to 255 (255, 255T, $FF or 0FFh): \"DB\tFFh\""}},
        {"two bytes", "THERMFACTOR:\n\tDB\t1,2\n", {2, "expected one byte, 0 to 255 (255, 255T, $FF or 0FFh): \"DB\t1,2\""}},
        {"short", "THERMFACTOR:\n" + rows.substr(0, 8 * 255), {0, "255 DB lines, but a table has 256"}},
        {"long", "THERMFACTOR:\n" + rows + "\tDB\t1\n", {258, "more than 256 DB lines: \"DB\t1\""}},
        {"empty", "", {0, "no THERMFACTOR: or AIRDENFACTOR: label"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        table_bytes t;
        include_error error;
        EXPECT_FALSE(read_include_file(c.text, t, error));
        EXPECT_EQ(error.line, c.error.line);
        EXPECT_EQ(error.what, c.error.what);
    }
}

}  // namespace
}  // namespace thermtab
