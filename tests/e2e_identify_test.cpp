// End to end, --identify: which sensor and which circuit explain measured rows,
// and rows measured both ways.
#include "end_to_end.h"

namespace {

using namespace e2e;

struct three_point_sensor {
    long double A, B, C;
    three_point_sensor(std::array<std::pair<long double, long double>, 3> celsius_ohms) {
        long double l[3], y[3];
        for (int k = 0; k < 3; ++k) {
            l[k] = std::log(celsius_ohms[k].second);
            y[k] = 1 / (celsius_ohms[k].first + 273.15L);
        }
        auto det = [](const long double a[3], const long double b[3], const long double c[3]) {
            return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
        };
        const long double ones[3] = {1, 1, 1};
        const long double cubes[3] = {l[0] * l[0] * l[0], l[1] * l[1] * l[1], l[2] * l[2] * l[2]};
        long double d = det(ones, l, cubes);
        A = det(y, l, cubes) / d;
        B = det(ones, y, cubes) / d;
        C = det(ones, l, y) / d;
    }
    long double ohms(long double celsius) const {
        long double t = celsius + 273.15L, x = (1 / t - A) / B;
        for (int i = 0; i < 60; ++i) x -= (A + B * x + C * x * x * x - 1 / t) / (B + 3 * C * x * x);
        return std::exp(x);
    }
};

// --identify: which sensor and which circuit explain rows that were measured.
TEST_F(EndToEnd, IdentifyFindsTheSensorAndTheCircuit) {
    const three_point_sensor gm({{{-40, 100000}, {40, 1459}, {130, 70}}});      // GM, as published
    const three_point_sensor mazda({{{-20, 16150}, {40, 1150}, {80, 330}}});  // Mazda MX-5 NA, as published
    auto log_of = [](const three_point_sensor& s, const char* header, long double bias, long double from, long double to,
                     int rows, long double offset_f, int decimals) {
        std::ostringstream out;
        out << header << "\n" << std::fixed;
        for (int i = 0; i < rows; ++i) {
            long double c = from + (to - from) * i / (rows - 1), r = s.ohms(c);
            long double reading = std::string(header).find("counts") != std::string::npos
                                      ? std::round(255 * r / (r + bias))
                                      : 5 * r / (r + bias);
            out << std::setprecision(4) << static_cast<double>(c + offset_f / 1.8L) << ","
                << std::setprecision(decimals) << static_cast<double>(reading) << "\n";
        }
        return out.str();
    };
    auto report_of = [&](const std::string& table, std::vector<std::string> args) {
        write_file(work / "rows.csv", table);
        args.insert(args.begin(), {"--points", "rows.csv", "--identify"});
        outcome o = run(args);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(files(), names{"rows.csv"});  // it writes no table
        return o.out;
    };
    auto has = [](const std::string& text, const std::string& words) {
        EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
    };

    // A board whose pull-up is 5.1 kOhm, given as 20 kOhm: the pull-up found
    // and its range hold 5100, and the fault is named.
    std::string said = report_of(log_of(gm, "T(°C),counts", 5100, -20, 110, 60, 0, 0), {"--sensor", "gm", "-b", "20000"});
    std::size_t at = said.find("# pull_up_ohm lowest_ohm highest_ohm largest_difference_F\n");
    ASSERT_NE(at, std::string::npos) << said;
    std::istringstream circuit(said.substr(said.find('\n', at) + 1));
    double best = 0, lowest = 0, highest = 0;
    ASSERT_TRUE(circuit >> best >> lowest >> highest);
    EXPECT_LE(lowest, 5100.0);
    EXPECT_GE(highest, 5100.0);
    EXPECT_LT(highest - lowest, 2000.0);
    has(said, "# likely fault: these rows fit a pull-up of ");
    has(said, "ohm), not the 20000 ohm given\n");

    // A constant 3 °F offset (a thermometer placed apart) on the right pull-up:
    // over -30..120 °C only the offset explains it; over 85..92 °C a changed
    // pull-up does as well.
    said = report_of(log_of(gm, "T(°C),U[V]", 2490, -30, 120, 40, 3, 3), {"--sensor", "gm", "-b2490"});
    has(said, "# of these, only a constant offset explains the rows\n");
    has(said, "# likely fault: the rows read 3.0");
    said = report_of(log_of(gm, "T(°C),U[V]", 2490, 85, 92, 8, 3, 3), {"--sensor", "gm", "-b2490"});
    has(said, "# the rows span too little to tell these apart: a changed pull-up and a constant offset each fit them");

    // A log of a preset's sensor ranks that preset first (or tied with one
    // said to be the same curve).
    said = report_of(log_of(mazda, "T(°C),counts", 2490, -20, 100, 50, 0, 0), {"-b2490"});
    at = said.find("# sensor largest_difference_F\n");
    ASSERT_NE(at, std::string::npos) << said;
    std::string first = said.substr(said.find('\n', at) + 1, said.find(' ', said.find('\n', at) + 1) - said.find('\n', at) - 1);
    if (first != "mazda") has(said, " cannot be told apart by these rows");
    if (first != "mazda") has(said, "mazda");

    // A log of ohms stays ohms when grouped by this board's counts: the pull-up had no part in it.
    std::ostringstream ohms_log;
    ohms_log << "T(°C),R\n" << std::fixed << std::setprecision(2);
    for (int i = 0; i < 600; ++i) {
        long double c = -10 + 100.0L * i / 599;
        ohms_log << static_cast<double>(c) << "," << static_cast<double>(mazda.ohms(c)) << "\n";
    }
    said = report_of(ohms_log.str(), {"--log", "--sensor", "mazda"});
    has(said, " groups of ohms)\n");
    has(said, "# which circuit: rows of ohms say nothing of the pull-up\n");

    // Counts alone, no sensor: the pull-up and the sensor's scale cannot be told apart.
    said = report_of(log_of(gm, "T(°C),counts", 5100, -20, 110, 60, 0, 0), {});
    has(said, "# which circuit: from volts or counts alone the pull-up and the sensor's scale cannot be told apart");
    EXPECT_EQ(said.find("# pull_up_ohm"), std::string::npos);

    // Rows measured both ways, as factory service tables give them: the
    // pull-up withheld comes back from each row's ohms and volts (V = 5 R /
    // (R + 1000), printed to two decimals), within the rows' rounding.
    std::ostringstream both;
    both << "T(°C),R (kΩ),U[V]\n" << std::fixed;
    for (int c = -20; c <= 100; c += 20) {
        long double r = mazda.ohms(c);
        both << c << "," << std::setprecision(3) << static_cast<double>(r / 1000) << "," << std::setprecision(2)
             << static_cast<double>(5 * r / (r + 1000)) << "\n";
    }
    said = report_of(both.str(), {});
    at = said.find("# together the rows imply a pull-up of ");
    ASSERT_NE(at, std::string::npos) << said;
    std::istringstream together(said.substr(at + 39));
    std::string to;
    ASSERT_TRUE(together >> lowest >> to >> highest);
    EXPECT_LE(lowest, 1000.0);
    EXPECT_GE(highest, 1000.0);

    // It writes no table and reads no other: what would is refused.
    write_file(work / "rows.csv", log_of(gm, "T(°C),counts", 2490, -20, 110, 20, 0, 0));
    const struct {
        std::vector<std::string> args;
        std::string err;
    } refused[] = {
        {{"-c"}, "--identify takes no -c or -i: it writes no table and reads no other"},
        {{"-i"}, "--identify takes no -c or -i: it writes no table and reads no other"},
        {{"--check", "-c"}, "--identify takes no --check: it writes no table and reads no other"},
        {{"--tolerance", "1,1"}, "--identify takes no --tolerance: it writes no table and reads no other"},
        {{"--suggest-bias", "0C,100C"}, "--identify takes no --suggest-bias: it writes no table and reads no other"},
        {{"--sensor", "gm", "--beta", "3950,10000"}, ""},
        {{"-r1,2,3"}, "--identify takes the sensor by --sensor, --beta or -s, not -r"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.args[0]);
        std::vector<std::string> args = {"--points", "rows.csv", "--identify"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        outcome o = run(args);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        if (!c.err.empty()) {
            EXPECT_EQ(o.err, "thermtab: " + c.err + "\n" + try_help);
        }
        EXPECT_EQ(files(), names{"rows.csv"});
    }
    EXPECT_EQ(run({"--points", "rows.csv", "--read", "thermfactor.inc", "--identify"}).status, 2);
}

// Rows measured both ways make a table of their ohms; a row whose volts the
// others disagree with is named.
TEST_F(EndToEnd, RowsMeasuredBothWaysAreCheckedAgainstEachOther) {
    const std::string ect = "T(°C),R (kΩ),U[V]\n-10,7.0 - 11.4,4.4\n20,2.1 - 2.9,3.5\n50,0.68-1.00,2.2\n90,0.236 - 0.260,0.9\n";
    write_file(work / "ect.csv", ect);
    outcome o = run({"--points", "ect.csv", "-c", "--strict"});
    EXPECT_EQ(o.status, 0) << o.err;
    // The ranges are read as their middles: 9.2 kOhm at -10 °C (14 °F).
    EXPECT_NE(file("thermfactor.inc").find(";       9200.00         14.00 "), std::string::npos);
    fs::remove(work / "thermfactor.inc");
    std::string typed = ect;
    typed.replace(typed.find("50,0.68-1.00,2.2"), 16, "50,0.68-1.00,3.2");
    write_file(work / "ect.csv", typed);
    o = run({"--points", "ect.csv", "-c", "--strict"});
    EXPECT_EQ(o.status, 3);
    EXPECT_NE(o.err.find("thermtab: warning: ect.csv:4: the row's volts and ohms imply a pull-up of "), std::string::npos)
        << o.err;
    EXPECT_EQ(files(), names{"ect.csv"});
    // A range that runs downward is refused.
    write_file(work / "ect.csv", "T(°C),R (kΩ),U[V]\n-10,11.4 - 7.0,4.4\n20,2.1,3.5\n50,0.8,2.2\n");
    o = run({"--points", "ect.csv", "-c"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "thermtab: ect.csv:2: the range \"11.4 - 7.0\" runs downward: write the lower value first\n");
}

}  // namespace
