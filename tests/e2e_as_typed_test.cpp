// End to end, command lines as tuners type them: a mistyped long option gets
// one line naming the nearest, a short option the design's usage screen with
// one closing line, bare thermtab at a terminal a note, --page no waiting on
// a table; and a spreadsheet's or a logger's file read as the table it is.
#include "end_to_end.h"

namespace {

using namespace e2e;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(EndToEnd, CommandLinesAsTyped) {
    const std::string help = "thermtab --help lists every option";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string first, last;  // of standard error
    } cases[] = {
        {{"--point", "t.csv"}, 2, "thermtab: --point: no such option; did you mean --points? " + help, ""},
        {{"--bias", "2200", "-c"}, 2, "thermtab: --bias: no such option; did you mean -b? " + help, ""},
        {{"--dry-run", "-c"}, 2, "thermtab: --dry-run: no such option; did you mean --check? " + help, ""},
        {{"--frobnicate"}, 2, "thermtab: --frobnicate: no such option; " + help, ""},
        {{"-o"}, 2, "usage: thermtab -l<label> -i -c -b<biasValue>", "thermtab: -o is not an option; " + help},
        {{"-c", "--"}, 2, "usage: thermtab -l<label> -i -c -b<biasValue>", "thermtab: -- is not an option; " + help},
        {{"-r1,2"}, 2, "ERROR: Wrong number of resistance values (should be 3) \"1,2\"",
         "thermtab: -r takes three resistances in ohms, as -r6000,450,190; " + help},
        {{"-b2k2"}, 2, "ERROR: Invalid bias resistor value. \"2k2\"", "thermtab: -b takes plain ohms: write -b2200 for 2k2"},
        {{"--strict=yes"}, 2, "thermtab: --strict=yes: --strict takes no value; write --strict",
         "Try 'thermtab --help' for more."},
        {{"--beta", "3950"}, 2,
         "thermtab: --beta 3950: a beta sensor is BETA,R0[,T0], all positive; write it as --beta 3950,10000 (B 3950 K, "
         "10 kOhm at 25 °C)",
         "Try 'thermtab --help' for more."},
        // Where the page is needs no table: none is read, and none waited on.
        {{"--points", "nope.csv", "--page"}, -1, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        outcome o = run(c.args);
        std::vector<std::string> err = lines_of(o.err);
        if (c.status < 0) {
            EXPECT_EQ(o.err.find("nope.csv"), std::string::npos) << o.err;
            continue;
        }
        EXPECT_EQ(o.status, c.status);
        ASSERT_FALSE(err.empty());
        EXPECT_EQ(err.front(), c.first);
        EXPECT_EQ(err.back(), c.last.empty() ? c.first : c.last);
        EXPECT_EQ(files(), names{});
    }
}

TEST_F(EndToEnd, HelpEndsWithExamplesWithin79Columns) {
    outcome o = run({"--help"});
    EXPECT_EQ(o.status, 0);
    for (const std::string& line : lines_of(o.out)) {
        std::size_t columns = 0;  // characters, not bytes
        for (char ch : line) columns += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
        EXPECT_LE(columns, 79u) << line;
    }
    std::string tail = o.out.substr(o.out.rfind("\nExamples:\n"));
    for (const char* example : {"thermtab --sensor gm -c -i", "thermtab --points table.csv -c -i",
                                "thermtab --points map.csv --measured-on bias=2k2 -c -i",
                                "thermtab --points log.csv --log -c -i"})
        EXPECT_NE(tail.find(std::string("\n  ") + example + "\n"), std::string::npos) << example;
}

// Bare thermtab: at a terminal (a pseudo-terminal of script(1)) the design's
// report and one note; into a file, the report alone and nothing else.
TEST_F(EndToEnd, BareThermtabAtATerminalSaysHowToGoOn) {
    outcome plain = run({});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, golden("builtin_console.txt"));
    EXPECT_EQ(plain.err, "");
    if (system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs script(1) from util-linux";
    outcome tty = run({"/dev/null"}, with([](run_options& o) { o.prefix = {"script", "-qec"}; }));
    EXPECT_EQ(tty.status, 0);
    // script(1) runs the program by its path, which the note names.
    EXPECT_NE(tty.out.find("thermtab: note: this is the built-in sensor's table; -c and -i write it to thermfactor.inc "
                           "and airdenfactor.inc, and "),
              std::string::npos)
        << tty.out;
    EXPECT_NE(tty.out.find("thermtab --help shows how to describe your own sensor"), std::string::npos) << tty.out;
    EXPECT_NE(tty.out.find("255 - sensor failure."), std::string::npos);
}

// Tables as spreadsheets and loggers export them give the tables of the same
// rows typed plainly.
TEST_F(EndToEnd, SpreadsheetAndLoggerFilesGiveThePlainTablesBytes) {
    const std::string plain = "T(°C),R(ohm)\n-40,45313\n0,5896\n40,1175\n100,178.5\n";
    write_file(work / "plain.csv", plain);
    ASSERT_EQ(run({"--points", "plain.csv", "-c"}).status, 0);
    const std::string expected = db_lines(file("thermfactor.inc"));
    std::string utf16 = "\xFF\xFE";
    for (char ch : std::string("T (C)\tR (kOhm)\r\n-40\t45,313\r\n0\t5,896\r\n40\t1,175\r\n100\t0,1785\r\n"))
        utf16 += std::string(1, ch) + '\0';
    const struct {
        const char* name;
        std::string text;
        std::string note;  // on standard error, where one is due
    } cases[] = {
        {"semicolons", "Temp [°C]; R [kΩ]\n-40; 45,313\n0; 5,896\n40; 1,175\n100; 0,1785\n", ""},
        {"quoted cells", "\"T (°C)\",\"R (kΩ)\"\n\"-40\",\"45,313\"\n\"0\",\"5,896\"\n\"40\",\"1,175\"\n\"100\",\"0,1785\"\n", ""},
        {"min, nom, max", "T (°C)  Rmin (kΩ)  Rnom (kΩ)  Rmax (kΩ)\n-40 43 45.313 47.6\n0 5.7 5.896 6.1\n40 1.1 1.175 1.2\n"
                          "100 0.17 0.1785 0.19\n", ""},
        {"Windows-1252", std::string("T (\xB0" "C),R (ohm)\n-40,45313\n0,5896\n40,1175\n100,178.5\n"),
         "thermtab: note: t.csv: line 1 is not UTF-8: the table was read as Windows-1252"},
        {"UTF-16", utf16, ""},
        {"resistance first", "R (ohm),T (°C)\n45313,-40\n5896,0\n1175,40\n178.5,100\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(work / "t.csv", c.text);
        outcome o = run({"--points", "t.csv", "-c"});
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(db_lines(file("thermfactor.inc")), expected);
        if (!c.note.empty()) {
            EXPECT_NE(o.err.find(c.note), std::string::npos) << o.err;
        }
    }
}

}  // namespace
