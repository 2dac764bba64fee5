// End to end, the advice: --tolerance (how far each count can be trusted) and
// --suggest-bias (which bias resistor to fit).
#include "end_to_end.h"

namespace {

using namespace e2e;

TEST_F(EndToEnd, ToleranceAndSuggestBias) {
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;  // all of it, or its start where it ends in "..."
    } refused[] = {
        {{"--tolerance", "-1,1"}, 2,
         "thermtab: --tolerance: -1 % for R25 is negative: each figure is 0 or more and below 100, in \"-1,1\"\n" + try_help},
        {{"--tolerance", "1000,1,0"}, 2,
         "thermtab: --tolerance: 1000 % for R25 is 100 % or more, so a sensor could read anything: each figure is 0 or "
         "more and below 100, in \"1000,1,0\"\n" + try_help},
        {{"--tolerance", "1,1,100%"}, 2,
         "thermtab: --tolerance: 100 % for the bias is 100 % or more, so a sensor could read anything: each figure is 0 "
         "or more and below 100, in \"1,1,100%\"\n" + try_help},
        {{"--tolerance", "1"}, 2, "thermtab: --tolerance needs R25,B[,BIAS]: percentages, each 0 or more, not \"1\"\n" + try_help},
        {{"--tolerance", "1,1,1,1"}, 2, "thermtab: --tolerance needs R25,B[,BIAS]: percentages, each 0 or more, not \"1,1,1,1\"\n" + try_help},
        {{"--tolerance", "1,1%%"}, 2, "thermtab: --tolerance needs R25,B[,BIAS]: percentages, each 0 or more, not \"1,1%%\"\n" + try_help},
        {{"--suggest-bias", "-40,130"}, 2,
         "thermtab: --suggest-bias needs LOW,HIGH, each with its unit (C, F or K) as in -40C,120C, or plain with -C or "
         "-F, not \"-40,130\"\n" + try_help},
        {{"--suggest-bias", "130C,-40C"}, 2, "thermtab: --suggest-bias needs LOW below HIGH, not \"130C,-40C\"\n" + try_help},
        {{"--suggest-bias", "-200C,400C"}, 2,
         "thermtab: --suggest-bias: no standard bias from 100 ohm to 1 Mohm reads -200.00 to 400.00 °C with this sensor "
         "and circuit: every temperature from -200.00 to 400.00 °C must read on counts 2 to 253, off the sensor-failure "
         "counts\n"},
        {{"--identify", "-c"}, 2, "thermtab: --identify needs a --points table: the rows that were measured\n" + try_help},
        {{"--identify", "--sensor", "gm"}, 2, "thermtab: --identify needs a --points table: the rows that were measured\n" + try_help},
        {{"--dissipation", "2"}, 2,
         "thermtab: --dissipation weighs the self-heating of --suggest-bias, and none was asked for\n" + try_help},
        {{"--suggest-bias", "0C,100C", "--dissipation", "0"}, 2,
         "thermtab: --dissipation needs the sensor's dissipation constant, a positive number of mW/K, not \"0\"\n" + try_help},
        {{"--suggest-bias", "-40C,130C", "-c"}, 2, "thermtab: --suggest-bias takes no -c or -i: it writes no table\n" + try_help},
        {{"--tolerance", "1,1", "--check", "-c"}, 2, "thermtab: --tolerance takes no --check\n" + try_help},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        outcome o = run(c.args);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(files(), names{});
    }
    // With -c and -i the nominal tables are written; the band takes the console table's place.
    outcome o = run({"-t0,70,100", "-r6000,450,190", "-C", "-i", "-c", "--tolerance", "1,1,0.1"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out.substr(0, 48), "# thermtab: how far each count can be trusted\n# ");
    EXPECT_NE(o.out.find("\n# count temperature lowest highest step (°F)\n1 "), std::string::npos);
    auto rest = [](const std::string& text) { return text.substr(text.find('\n')); };
    EXPECT_EQ(rest(file("thermfactor.inc")), rest(golden("example_thermfactor.inc")));
    EXPECT_EQ(rest(file("airdenfactor.inc")), rest(golden("example_airdenfactor.inc")));
    // --strict and a finding: nothing at all.
    fs::remove(work / "thermfactor.inc");
    fs::remove(work / "airdenfactor.inc");
    o = run({"-b1", "-c", "--tolerance", "1,1", "--strict"});
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(files(), names{});
    // The suggestion: five lines and the current bias, each six plain
    // numbers starting with plain ohms, under headings in the range's unit.
    o = run({"--sensor", "gm", "--suggest-bias", "32F,250F"});
    EXPECT_EQ(o.status, 0);
    std::istringstream lines(o.out);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);)
        if (line[0] != '#') rows.push_back(line);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[5].substr(0, 5), "2490 ");
    for (const std::string& row : rows) {
        std::istringstream fields(row);
        double value;
        int count = 0;
        while (fields >> value) ++count;
        EXPECT_EQ(count, 6) << row;
        EXPECT_TRUE(fields.eof()) << row;
    }
    EXPECT_NE(o.out.find("\n# the current bias:\n2490 "), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\n# bias (ohm), largest error (°F), where (°F), its step part (°F), its self-heating part "
                         "(°F), the sensor's largest power (mW)\n"),
              std::string::npos);
    EXPECT_NE(o.out.find("\n# above 215 °F the coolant byte reads 215 °F whatever the bias"), std::string::npos);
    EXPECT_NE(o.out.find("\n# self-heating: the power the circuit puts into the sensor over its dissipation constant, "
                         "4 mW/K"),
              std::string::npos);
    // In °C, and within the coolant byte's reach: no line about its ceiling.
    o = run({"--sensor", "gm", "--suggest-bias", "40C,100C", "--dissipation", "2.5"});
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.out.find("largest error (°C), where (°C)"), std::string::npos);
    EXPECT_NE(o.out.find("dissipation constant, 2.5 mW/K (--dissipation)\n"), std::string::npos);
    EXPECT_EQ(o.out.find("215 °F"), std::string::npos);
    EXPECT_EQ(files(), names{});
}

// What --read and --check say of files that are not what they should be,
// each as a user meets it: the file as it is made, the command, what is said.

// The unit -C or -F names serves --suggest-bias's plain numbers, wherever
// it stands; a unit written on a number still holds.
TEST_F(EndToEnd, SuggestBiasTakesTheUnitOfCOrF) {
    const std::string celsius = run({"--suggest-bias", "40C,120C"}).out;
    const std::string fahrenheit = run({"--suggest-bias", "104F,248F"}).out;
    ASSERT_NE(celsius, "");
    const struct {
        std::vector<std::string> args;
        const std::string* same_as;
    } cases[] = {
        {{"-C", "--suggest-bias", "40,120"}, &celsius},
        {{"--suggest-bias", "40,120", "-C"}, &celsius},
        {{"-F", "--suggest-bias", "104,248"}, &fahrenheit},
        {{"-F", "--suggest-bias", "40C,120C"}, &celsius},
    };
    for (const auto& c : cases) {
        outcome o = run(c.args);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, *c.same_as) << c.args[0] << " " << c.args[1];
    }
}

}  // namespace
