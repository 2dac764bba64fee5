// End to end, input as tuners feed it that once gave a wrong table with
// status 0: volts read on a circuit nobody named, counts of a wider
// converter, several typos in a short or a very long table, the count an
// open sensor reads on a loaded circuit, and advice on a circuit that caps
// the node. Each is refused, warned about (status 3 under --strict) or
// written right; expected values are worked out here, never pasted.
#include "end_to_end.h"

namespace {

using namespace e2e;

// A 10 kOhm NTC by its Steinhart-Hart coefficients: ohms at a temperature
// (°C), by Newton's method on ln R, in long double.
long double ntc_ohms(long double celsius) {
    const long double A = 1.129148e-3L, B = 2.34125e-4L, C = 8.76741e-8L;
    long double y = 1 / (celsius + 273.15L), l = std::log(10000.0L);
    for (int i = 0; i < 60; ++i) l -= (A + B * l + C * l * l * l - y) / (B + 3 * C * l * l);
    return std::exp(l);
}

// The same sensor on the stock divider: the pin's volts and the count.
long double pin_volts(long double ohms, long double bias = 2490) { return 5 * ohms / (ohms + bias); }

std::string number(long double v, int digits) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(digits) << static_cast<double>(v);
    return text.str();
}

// A table of rows (°C, second column) with a header.
std::string table(const std::string& header, const std::vector<std::pair<long double, std::string>>& rows) {
    std::string text = header + "\n";
    for (const auto& [celsius, value] : rows) text += number(celsius, 2) + "," + value + "\n";
    return text;
}

// A log of `rows` rows warming from -20 to 120 °C, each the count a
// converter of `full` counts reads on the stock bias; every `zero_every`-th
// row reads 0 (a loose plug), when given.
std::string counts_log(int rows, long double full, int zero_every = 0) {
    std::vector<std::pair<long double, std::string>> out;
    for (int i = 0; i < rows; ++i) {
        long double c = -20 + 140.0L * i / (rows - 1);
        long double n = std::round(full * pin_volts(ntc_ohms(c)) / 5);
        out.push_back({c, zero_every && i % zero_every == 0 ? "0" : std::to_string(static_cast<long>(n))});
    }
    return table("T(°C),ADC", out);
}

std::string volts_map() {
    std::vector<std::pair<long double, std::string>> rows;
    for (int c = -20; c <= 100; c += 20) rows.push_back({c, number(pin_volts(ntc_ohms(c)), 3)});
    return table("T(°C),U(V)", rows);
}

std::string counts_table() {
    std::vector<std::pair<long double, std::string>> rows;
    for (int c = -20; c <= 100; c += 20) rows.push_back({c, number(255 * pin_volts(ntc_ohms(c)) / 5, 0)});
    return table("T(°C),ADC", rows);
}

struct guarded_case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> said;      // each on standard error (or standard output, where `on_out`)
    std::vector<std::string> not_said;  // none on standard error
    bool on_out = false;
};

TEST_F(EndToEnd, InputThatOnceGaveAWrongTableSilently) {
    const std::string board = "the volts were read as measured on this board: bias 2490 Ω to 5 V; if they came from "
                              "another device, say its circuit with --measured-on";
    const guarded_case cases[] = {
        {"volts with no circuit named", {{"map.csv", volts_map()}}, {"--points", "map.csv", "-c"}, 0,
         {"thermtab: warning: map.csv: " + board}, {}},
        {"the same under --strict", {{"map.csv", volts_map()}}, {"--points", "map.csv", "-c", "--strict"}, 3,
         {board, nothing_written}, {}},
        {"the circuit named as this board's", {{"map.csv", volts_map()}},
         {"--points", "map.csv", "-c", "--measured-on", "board", "--strict"}, 0, {}, {"warning"}},
        {"this board's circuit, with a resistor across the sensor", {{"map.csv", volts_map()}},
         {"--points", "map.csv", "-c", "--parallel", "470000"}, 0,
         {"read as measured on this board: bias 2490 Ω to 5 V, ADC reference 5 V, 470000 Ω across the sensor;"}, {}},
        {"board names the whole circuit", {{"map.csv", volts_map()}},
         {"--points", "map.csv", "--measured-on", "board,bias=2k2"}, 2,
         {"thermtab: --measured-on board takes this board's own circuit whole"}, {}},
        {"counts that are no log of this board", {{"c.csv", counts_table()}}, {"--points", "c.csv", "-c"}, 0,
         {"thermtab: warning: c.csv: the counts were read as measured on this board"}, {}},
        {"this board's own log of counts", {{"log.csv", counts_log(2000, 255)}},
         {"--points", "log.csv", "--log", "-c", "--strict"}, 0, {}, {"warning"}},
        {"volts to identify", {{"map.csv", volts_map()}}, {"--points", "map.csv", "--identify"}, 0, {},
         {"measured on this board"}},
        // 10-bit counts are four times the 8-bit ones: most lie above 255.
        {"a 10-bit log", {{"log.csv", counts_log(2000, 1023)}}, {"--points", "log.csv", "--log", "-c"}, 2,
         {"cannot come from a sensor on this circuit", "all within a 10-bit converter's 1023: if they came from one, "
                                                       "give --measured-on bits=10"}, {}},
        {"a 10-bit table", {{"log.csv", counts_log(50, 1023)}}, {"--points", "log.csv", "-c"}, 2,
         {"give --measured-on bits=10"}, {}},
        {"a 12-bit log read as 10-bit", {{"log.csv", counts_log(2000, 4095)}},
         {"--points", "log.csv", "--log", "--measured-on", "board,bits=10", "-c"}, 2, {"give --measured-on bits=12"}, {}},
        {"a log that lost a tenth of its rows", {{"log.csv", counts_log(2000, 255, 10)}},
         {"--points", "log.csv", "--log", "-c", "--strict"}, 3,
         {"thermtab: warning: log.csv: 200 of its 2000 rows (10.0 %) were left out: no sensor on the circuit can "
          "give them"}, {}},
        {"a log with one glitch", {{"log.csv", counts_log(2000, 255, 1999)}},
         {"--points", "log.csv", "--log", "-c", "--strict"}, 0, {"note: 2 rows of log.csv"}, {"warning", "bits="}},
        {"a range below absolute zero", {}, {"--sensor", "gm", "--suggest-bias", "-300C,100C"}, 2,
         {"thermtab: --suggest-bias: temperature -300C is at or below absolute zero, not \"-300C,100C\"\n"}, {}},
        // The pin tops out at 255 x 3.3 / 5 = 168.3: -40 °C (10000 e^(3950
        // (1/233.15 - 1/298.15)) = 401,900 ohm) on 100 ohm reads as count
        // 168.3 x 401900 / 402000 = 168.26, with no count above it.
        {"a current bias with no bracket", {},
         {"--beta", "3950,10000", "--suggest-bias", "-40C,-20C", "--supply", "3.3", "--adc-ref", "5", "-b100"}, 0,
         {"\n154000 0.21 ", "# the current bias, 100 ohm, reads -40.00 °C as count 168.3, with no two counts this "
                            "circuit can produce around it"},
         {}, true},
    };
    for (const guarded_case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(work);
        fs::create_directory(work);
        for (const auto& [name, text] : c.files) write_file(work / name, text);
        outcome o = run(c.args);
        EXPECT_EQ(o.status, c.status) << o.err;
        for (const std::string& words : c.said)
            EXPECT_NE((c.on_out ? o.out : o.err).find(words), std::string::npos) << words << "\n" << o.out << o.err;
        for (const std::string& words : c.not_said) EXPECT_EQ(o.err.find(words), std::string::npos) << words << "\n" << o.err;
        if (c.status != 0) {
            EXPECT_EQ(files().count("thermfactor.inc"), 0u);
        }
    }
}

// Several rows typed wrong in a short table, the whole of which the fit
// bends to: each named by its line (a row 15 °C off lies about 27 °F off
// the curve through the rest), so --strict writes nothing and no note
// recommends following the rows.
TEST_F(EndToEnd, SeveralWrongRowsOfAShortTableAreNamed) {
    auto rows_of = [](const std::vector<int>& celsius, const std::map<int, int>& typed, std::pair<int, int> swapped = {}) {
        std::vector<std::pair<long double, std::string>> rows;
        for (int c : celsius) {
            int ohms_at = c == swapped.first ? swapped.second : c == swapped.second ? swapped.first : c;
            auto t = typed.find(c);
            rows.push_back({t == typed.end() ? c : t->second, number(std::round(ntc_ohms(ohms_at)), 0)});
        }
        return table("T(°C),R(ohm)", rows);
    };
    const std::vector<int> twelve = {-40, -25, -10, 5, 20, 35, 50, 65, 80, 95, 110, 125};
    const std::vector<int> seven = {-40, -10, 20, 50, 80, 110, 125};
    const std::vector<int> nine = {-40, -20, 0, 20, 40, 60, 80, 100, 120};
    const struct {
        const char* name;
        std::string table;
        std::vector<int> lines;  // the header is line 1
        std::string also;
    } cases[] = {
        {"12 rows, three typed 15 °C high", rows_of(twelve, {{-10, 5}, {50, 65}, {110, 125}}), {4, 8, 12}, ""},
        {"7 rows, two typed 10 °C high", rows_of(seven, {{20, 30}, {50, 60}}), {4, 5}, ""},
        {"7 rows, 50 and 80 °C swapped", rows_of(seven, {}, {50, 80}), {5, 6}, ""},
        {"9 rows, two neighbours 15 °C high", rows_of(nine, {{40, 55}, {60, 75}}), {6, 7}, ""},
        {"5 rows, 20 and 40 °C swapped", rows_of({-20, 0, 20, 40, 60}, {}, {20, 40}), {},
         "thermtab: warning: t.csv: line 4 and line 5: the ohms rise from "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(work / "t.csv", c.table);
        outcome o = run({"--points", "t.csv", "--strict", "-c"});
        EXPECT_EQ(o.status, 3) << o.err;
        EXPECT_EQ(warnings_in(o.err), c.also.empty() ? static_cast<int>(c.lines.size()) : 1) << o.err;
        for (int line : c.lines)
            EXPECT_NE(o.err.find("thermtab: warning: t.csv:" + std::to_string(line) + ": the row "), std::string::npos)
                << line << "\n" << o.err;
        if (!c.also.empty()) {
            EXPECT_NE(o.err.find(c.also), std::string::npos) << o.err;
        }
        EXPECT_EQ(o.err.find("--interpolate"), std::string::npos) << o.err;
        EXPECT_EQ(files(), names{"t.csv"});
    }
    // GM's published air table fits itself only to 6.80 °F, and no set of
    // its rows explains that: a note and its advice, no warning.
    write_file(work / "gm.csv", "T(°F),R\n210,185\n158,450\n104,1800\n68,3400\n32,7500\n-4,25000\n-40,100700\n");
    outcome o = run({"--points", "gm.csv", "--strict", "-c"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(warnings_in(o.err), 0) << o.err;
    EXPECT_NE(o.err.find("thermtab: note: gm.csv: the fit misses its rows by up to 6.80 °F (450 ohm, 158.00 °F); "
                         "--interpolate makes the table follow the rows instead"),
              std::string::npos)
        << o.err;
    // The same 12, 7 and 9 rows as published raise nothing.
    for (const std::vector<int>* celsius : {&twelve, &seven, &nine}) {
        write_file(work / "t.csv", rows_of(*celsius, {}));
        EXPECT_EQ(run({"--points", "t.csv", "--strict", "-c"}).status, 0);
    }
}

// 100,000 rows (as a logger writes them, no --log), three typed 10 °C off:
// found by a robust fit on a sample and one pass over every row.
TEST_F(EndToEnd, TyposInAVeryLongTableAreNamed) {
    std::string text = "T(°C),R(ohm)\n";
    const int rows = 100000;
    for (int i = 0; i < rows; ++i) {
        long double c = -40 + 190.0L * i / (rows - 1);
        long double shown = c + (i == 20000 || i == 80000 ? 10 : i == 50000 ? -10 : 0);
        text += number(shown, 5) + "," + number(ntc_ohms(c), 3) + "\n";
    }
    write_file(work / "long.csv", text);
    outcome o = run({"--points", "long.csv", "--strict", "-c"});
    EXPECT_EQ(o.status, 3) << o.err;
    EXPECT_EQ(warnings_in(o.err), 3) << o.err;
    for (int line : {20002, 50002, 80002})
        EXPECT_NE(o.err.find("thermtab: warning: long.csv:" + std::to_string(line) + ": the row "), std::string::npos)
            << line << "\n" << o.err;
}

// The count an open sensor reads, 255 x parallel / (parallel + bias) on a
// loaded divider, is a sensor failure when that is a whole count exactly:
// 255 x 100000 / 102000 = 250. A hair off it (100001 ohm: 250.0024...) it is
// an ordinary count. A shorted sensor behind 250 ohm in series on 1000 ohm
// reads 255 x 250 / 1250 = 51.
TEST_F(EndToEnd, TheCountAnOpenOrShortedSensorReadsIsAFailure) {
    ASSERT_EQ(255L * 100000 % 102000, 0);
    ASSERT_EQ(255L * 100000 / 102000, 250);
    outcome o = run({"--sensor", "gm", "-b2000", "--parallel", "100000", "-c", "-i"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(warnings_in(o.err), 0) << o.err;
    EXPECT_NE(o.err.find("thermtab: note: count 250 is what an open sensor reads on this circuit: a sensor failure "
                         "in the tables\n"),
              std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("thermtab: note: 4 counts (251–254) cannot come from this circuit"), std::string::npos) << o.err;
    std::vector<int> coolant = db_bytes(file("thermfactor.inc")), air = db_bytes(file("airdenfactor.inc"));
    ASSERT_EQ(coolant.size(), 256u);
    for (int n = 250; n <= 255; ++n) {
        EXPECT_EQ(coolant[n], 210) << n;
        EXPECT_EQ(air[n], 100) << n;
    }
    EXPECT_NE(coolant[249], 210);
    o = run({"--sensor", "gm", "-b2000", "--parallel", "100001", "-c"});
    EXPECT_EQ(o.err.find("open sensor"), std::string::npos) << o.err;
    EXPECT_EQ(db_bytes(file("thermfactor.inc"))[250], 0);  // far below -40 °F, held to -40
    ASSERT_EQ(255 * 250 % 1250, 0);
    o = run({"--sensor", "gm", "-b1000", "--series", "250", "-c"});
    EXPECT_NE(o.err.find("thermtab: note: count 51 is what a shorted sensor reads on this circuit"), std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("thermtab: note: 50 counts (1–50) cannot come from this circuit"), std::string::npos) << o.err;
}

}  // namespace
