// End to end, the tables that exist already: --check compares them, --read
// reads them back.
#include "end_to_end.h"

namespace {

using namespace e2e;

// ---- Tables that already exist: --check and --read ----------------------------

TEST_F(EndToEnd, CheckComparesTheTablesAndWritesNothing) {
    // The usage example's three points in °C, asking for both tables; with --check the tables are
    // compared with what would be written, and nothing is written.
    const std::vector<std::string> example = {"--check", "-t0,70,100", "-r6000,450,190", "-C", "-c", "-i"};
    write_file(work / "thermfactor.inc", golden("example_thermfactor.inc"));
    write_file(work / "airdenfactor.inc", golden("example_airdenfactor.inc"));
    outcome o = run(example);
    // Identical files: status 0, nothing on either stream, and the listing shows both tables and
    // nothing else, so the check left no temporary behind.
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(files(), (names{"airdenfactor.inc", "thermfactor.inc"}));

    // Another program name in the first line: comments only, still the same bytes.
    std::string renamed = golden("example_thermfactor.inc");
    // Replaces the eight characters after the first two, which the expected note shows to be the
    // program name in the first comment line. Only comments then differ, so the check still passes
    // and says so on standard error.
    renamed.replace(2, 8, "./thermtab");
    write_file(work / "thermfactor.inc", renamed);
    o = run(example);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "thermtab: thermfactor.inc: the same bytes; comments differ from line 1\n");

    // One byte edited by hand: count 128 of the usage example is 109 (69.5 °F);
    // 110 stands for 70 <= T < 71 °F, whatever the line's comment says.
    std::string edited = golden("example_thermfactor.inc");
    // The line of count 128 in the golden table, with its byte 109 and its comment giving 69.5.
    std::size_t at = edited.find("\tDB\t109T\t; 128 -  69.5\n");
    ASSERT_NE(at, std::string::npos);
    // Only the byte becomes 110; the comment still reads 69.5, so the message must come from the
    // byte and the circuit, not from the comment.
    edited.replace(at, 9, "\tDB\t110T");
    write_file(work / "thermfactor.inc", edited);
    o = run(example);
    // Status 4 is a table that differs, as against 2 for a bad command line.
    EXPECT_EQ(o.status, 4);
    const std::string differs = "thermtab: thermfactor.inc: 1 byte differs; the first at count 128: 110 (70.00 <= T "
                                "< 71.00 °F) in the file, 109 (69.";
    // The message is compared only up to "69." so the rest of the expected byte's description is
    // not pinned.
    EXPECT_EQ(o.err.substr(0, differs.size()), differs);
    EXPECT_EQ(file("thermfactor.inc"), edited);  // nothing written

    // With the coolant table still edited and the air table gone, both findings are reported under
    // status 4, and the check does not recreate the missing file.
    fs::remove(work / "airdenfactor.inc");
    o = run(example);
    EXPECT_EQ(o.status, 4);
    EXPECT_NE(o.err.find("thermtab: airdenfactor.inc: missing\n"), std::string::npos);
    EXPECT_EQ(files(), names{"thermfactor.inc"});

    // --check with neither -c nor -i has nothing to compare and is refused as a usage error.
    o = run({"--check", "-t0,70,100"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "thermtab: --check needs -c, -i or both: the tables to compare\n" + try_help);
}

// A directory no table may be written into can still be checked.
TEST_F(EndToEnd, CheckNeedsNoWritableDirectory) {
    // setpriv can only switch to the unprivileged user 65534 when run as root, so the test is
    // skipped otherwise.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to switch users";
    write_file(work / "thermfactor.inc", golden("builtin_thermfactor.inc"));
    // The work directory becomes read-only while its parent stays reachable, so the check can read
    // thermfactor.inc but could create nothing there.
    chmod(work.c_str(), 0555);
    chmod(dir.c_str(), 0755);
    run_options opt;
    opt.prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    outcome o = run({"-c", "--check"}, opt);
    EXPECT_EQ(o.status, 0);
    // This run has no exec -a prefix, so messages start with the binary's path. The built-in
    // table's first line names the program as it was invoked, which is why only comments differ.
    EXPECT_EQ(o.err, std::string(THERMTAB_BINARY) + ": thermfactor.inc: the same bytes; comments differ from line 1\n");
    // Write permission is given back so the fixture can clear the directory afterwards.
    chmod(work.c_str(), 0755);
}

// The command line and every input it names are read whole before anything
// is created: while --points waits on a FIFO, no temporary of -c or -i
// exists yet. The shell's open of the FIFO for writing returns once thermtab
// has opened it for reading, so the listing is taken while thermtab waits.
TEST_F(EndToEnd, NothingIsCreatedWhileTheInputsAreRead) {
    // A FIFO blocks thermtab's read of --points until a writer appears and closes.
    ASSERT_EQ(mkfifo((work / "in.csv").c_str(), 0644), 0);
    // thermtab runs in the background; exec 3>in.csv returns once thermtab opens the FIFO, ls then
    // lists the directory while thermtab is still waiting for rows, and closing fd 3 gives it end
    // of file. wait hands thermtab's exit status back to the shell, so system() returns 0 only if
    // thermtab succeeded. The listing goes to the parent directory so it is not counted among the
    // work files.
    std::string script = "cd '" + work.string() + "' && { '" THERMTAB_BINARY "' -c -i --points in.csv -C & "
                         "exec 3>in.csv; ls -A > ../listing.txt; printf '0,6000\\n70,450\\n100,190\\n' >&3; "
                         "exec 3>&-; wait $!; }";
    ASSERT_EQ(std::system(("bash -c \"" + script + "\"").c_str()), 0);
    // Only the FIFO existed while the input was being read: no temporary of either table.
    EXPECT_EQ(read_file(dir / "listing.txt"), "in.csv\n");
    EXPECT_EQ(files(), (names{"airdenfactor.inc", "in.csv", "thermfactor.inc"}));
    // The rest of the usage example's table: only the first line names the program.
    std::string table = file("thermfactor.inc"), golden_table = golden("example_thermfactor.inc");
    // Everything after the first line must match the golden usage-example table, since the first
    // line names the binary by its full path.
    EXPECT_EQ(table.substr(table.find('\n')), golden_table.substr(golden_table.find('\n')));
}

// Volts and ADC counts in --points, from a known sensor through circuits
// worked forward here (the divider chain loads the sensor's node, the pin
// sees the chain's share): each table gives the DB lines of the ohms its
// rows stand for.
TEST_F(EndToEnd, ReadAndCheckSayExactlyWhatDiffers) {
    // Rewrites the first occurrence of from in a work file. An ASSERT inside the lambda ends only
    // the lambda, so a missing pattern is recorded as a failure while the case still runs.
    auto edit = [&](const char* name, const std::string& from, const std::string& to) {
        std::string text = file(name);
        std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        write_file(work / name, text.replace(at, from.size(), to));
    };
    // Writes both tables of the built-in gm sensor, which the coolant and air cases then edit.
    auto gm_tables = [&] { ASSERT_EQ(run({"--sensor", "gm", "-c", "-i"}).status, 0); };
    const std::string no_fit = "thermtab: no Steinhart-Hart coefficients give every byte; ";
    const struct {
        const char* what;
        std::function<void()> prepare;
        std::vector<std::string> args;
        int status;
        std::string err;  // all of standard error, or its start when it ends in "..."
    } cases[] = {
        {"one byte of an air table edited: that count is named",
         [&] {
             // Air table for a 9710 ohm bias through three points; --read must be given the same
             // -b9710 to turn the bytes back into resistances.
             ASSERT_EQ(run({"-b", "9710", "-t", "-24,45,116", "-r", "280600,12300,1240", "-C", "-i"}).status, 0);
             edit("airdenfactor.inc", "\tDB\t 88T\t; 115 -", "\tDB\t 89T\t; 115 -");
         },
         {"--read", "airdenfactor.inc", "-b9710"}, 4, no_fit + "the byte at count 115 is the one the others disagree with\n"},
        {"a coolant byte edited: what the file's byte stands for",
         [&] { gm_tables(); edit("thermfactor.inc", "\tDB\t139T\t; 100", "\tDB\t141T\t; 100"); },
         {"--check", "--sensor", "gm", "-c", "-i"}, 4,
         "thermtab: thermfactor.inc: 1 byte differs; the first at count 100: 141 (101.00 <= T < 102.00 °F) in the "
         "file, 139 (..."},
        {"its comment edited too: still the byte's own",
         [&] { gm_tables(); edit("thermfactor.inc", "\tDB\t139T\t; 100 -  99.9\n", "\tDB\t141T\t; 100 -  42.0\n"); },
         {"--check", "--sensor", "gm", "-c"}, 4,
         "thermtab: thermfactor.inc: 1 byte differs; the first at count 100: 141 (101.00 <= T < 102.00 °F) in the "
         "file, 139 (..."},
        {"a clamped byte",
         [&] { gm_tables(); edit("thermfactor.inc", "\tDB\t139T\t; 100", "\tDB\t255T\t; 100"); },
         {"--check", "--sensor", "gm", "-c"}, 4,
         "thermtab: thermfactor.inc: 1 byte differs; the first at count 100: 255 (T >= 215.00 °F) in the file, 139 (..."},
        // 52821.156/51 - 459.7 = 576.009, 52821.156/50 - 459.7 = 596.723.
        {"an air byte, through the density",
         [&] { gm_tables(); edit("airdenfactor.inc", "\tDB\t 94T\t; 100", "\tDB\t 50T\t; 100"); },
         {"--check", "--sensor", "gm", "-i"}, 4,
         "thermtab: airdenfactor.inc: 1 byte differs; the first at count 100: 50 (576.01 < T <= 596.72 °F) in the "
         "file, 94 (..."},
        {"no bias to read by", [&] { gm_tables(); }, {"--read", "thermfactor.inc", "-b0"}, 2,
         "thermtab: --read needs the bias resistor (-b) as a positive number of ohms, not 0\n"},
        {"a negative bias", [&] { gm_tables(); }, {"--read", "thermfactor.inc", "-b-5"}, 2,
         "thermtab: --read needs the bias resistor (-b) as a positive number of ohms, not -5\n"},
        {"a bias past any double", [&] { gm_tables(); }, {"--read", "thermfactor.inc", "-b1e999"}, 2,
         "thermtab: --read needs the bias resistor (-b) as a positive number of ohms, not inf\n"},
        {"a circuit with no usable count", [&] { gm_tables(); },
         {"--read", "thermfactor.inc", "--supply", "0.001", "--adc-ref", "5"}, 2,
         "thermtab: --read: no count from 1 to 254 can come from this circuit, so no byte can be read back: Circuit: "
         "bias 2490 ohm to 0.001 V, ADC reference 5 V; R at count n = 2490/(255/n*(0.001/5) - 1)\n"},
        {"a FIFO is refused at once, as the writer refuses one",
         [&] { ASSERT_EQ(mkfifo((work / "thermfactor.inc").c_str(), 0644), 0); },
         {"--check", "-c"}, 1, "thermtab: cannot read thermfactor.inc: Not a regular file\n"},
        {"... and by --read", [&] { ASSERT_EQ(mkfifo((work / "fifo.inc").c_str(), 0644), 0); },
         {"--read", "fifo.inc"}, 1, "thermtab: cannot read fifo.inc: Not a regular file\n"},
        {"3 MB that is no table: its first line",
         [&] { write_file(work / "thermfactor.inc", "MZ" + std::string(3000000, 'x')); },
         {"--check", "-c"}, 4,
         "thermtab: thermfactor.inc:1: expected comments, then the THERMFACTOR: or AIRDENFACTOR: label: \"MZ..."},
        {"a table, then 3 MB that is not",
         [&] {
             // 300000 lines of ten bytes each make 3000000 bytes after a valid table. The message
             // names the first junk line, 266, not the file's size as the next case does.
             std::string junk;
             for (int i = 0; i < 300000; ++i) junk += "junk line\n";
             write_file(work / "thermfactor.inc", golden("builtin_thermfactor.inc") + junk);
         },
         {"--check", "-c"}, 4,
         "thermtab: thermfactor.inc:266: expected a DB line: \"junk line\" (no THERMFACTOR table)\n"},
        {"a table and 3 MB of comments: too large to be one",
         [&] { write_file(work / "thermfactor.inc", golden("builtin_thermfactor.inc") + std::string(3000000, ';')); },
         {"--check", "-c"}, 4,
         "thermtab: thermfactor.inc: more than 1 MiB, too large for a table (no THERMFACTOR table)\n"},
        {"--points with no file name", [] {}, {"--points"}, 2,
         "thermtab: --points needs a file name (- for standard input)\n" + try_help},
        {"--beta with nothing", [] {}, {"--beta"}, 2,
         "thermtab: --beta needs B,R0[,T0]: the beta value, the resistance at T0, and T0 (default 25 C)\n" + try_help},
        {"--sensor with nothing", [] {}, {"--sensor"}, 2,
         "thermtab: --sensor needs a sensor's name ('thermtab --sensor list' shows them all)\n" + try_help},
        {"a sensor one letter short of an id's start", [] {}, {"--sensor", "bosh"}, 2,
         "thermtab: unknown sensor \"bosh\"; the nearest: bosch-2k5 ('thermtab --sensor list' shows them all)\n" +
             try_help},
        {"two letters swapped", [] {}, {"--sensor", "bwm"}, 2,
         "thermtab: unknown sensor \"bwm\"; the nearest: bmw ('thermtab --sensor list' shows them all)\n" + try_help},
        {"a shell the completions do not know", [] {}, {"--completions", "tcsh"}, 2,
         "thermtab: --completions knows bash, zsh, fish and powershell, not \"tcsh\"\n" + try_help},
        {"--page with a table to write", [] {}, {"--page", "-c"}, 2,
         "thermtab: --page and --open-page take no -c or -i: they only find the page\n" + try_help},
        {"--open-page with --check", [] {}, {"--open-page", "--check", "-c"}, 2,
         "thermtab: --page and --open-page take no --check: they only find the page\n" + try_help},
    };
    // Each case starts from an empty work directory, so a FIFO or an edited table from one case
    // cannot reach the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(work);
        fs::create_directory(work);
        c.prepare();
        // Named "thermtab" still, and ended should it wait on a FIFO after all.
        outcome o = run(c.args, with([](run_options& opt) {
            // bash's exec -a sets argv[0] to thermtab, so messages begin "thermtab:"; $0 is the
            // binary and $@ the arguments. timeout kills a run still blocked after 20 s, and its
            // exit status then fails the status comparison.
            opt.prefix = {"timeout", "20", "bash", "-c", "exec -a thermtab \"$0\" \"$@\""};
        }));
        EXPECT_EQ(o.status, c.status);
        // An expected text ending in "..." is compared as a prefix, with those three dots removed.
        if (c.err.size() >= 3 && c.err.substr(c.err.size() - 3) == "...")
            EXPECT_EQ(o.err.substr(0, c.err.size() - 3), c.err.substr(0, c.err.size() - 3));
        else
            EXPECT_EQ(o.err, c.err);
    }
}

// A CR LF copy of a table, or one with mixed line ends, is the same table:
// the check says so and passes.
TEST_F(EndToEnd, CheckSaysLineEndsDifferAndPasses) {
    // crlf gets a CR before every LF. mixed gets one only before the LFs in the first 200 bytes,
    // so it holds both kinds of line end.
    std::string table = golden("example_thermfactor.inc"), crlf, mixed;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i] == '\n') crlf += '\r';
        if (table[i] == '\n' && i < 200) mixed += '\r';
        crlf += table[i];
        mixed += table[i];
    }
    const std::vector<std::string> example = {"--check", "-t0,70,100", "-r6000,450,190", "-C", "-c"};
    // Each copy passes with status 0 and a note naming the kind of line end found, and the file is
    // left byte for byte as it was.
    for (const auto& [text, err] : {
             std::pair{crlf, "thermtab: thermfactor.inc: the same bytes and comments; the line ends differ: CR LF in "
                             "the file, LF as thermtab writes it here\n"},
             std::pair{mixed, "thermtab: thermfactor.inc: the same bytes and comments; the line ends differ: both CR "
                              "LF and LF in the file, LF as thermtab writes it here\n"},
         }) {
        write_file(work / "thermfactor.inc", text);
        outcome o = run(example);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.err, err);
        EXPECT_EQ(file("thermfactor.inc"), text);
    }
    // A comment changed in a CR LF copy is named by its line.
    std::string changed = crlf;
    changed.replace(changed.find("; ") + 2, 8, "thermTAB");
    write_file(work / "thermfactor.inc", changed);
    outcome o = run(example);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "thermtab: thermfactor.inc: the same bytes; comments differ from line 1\n");
}

// The coefficients --read prints when one byte disagrees give every other
// byte again.
TEST_F(EndToEnd, ReadPrintsTheCoefficientsOfTheRest) {
    // Same circuit and byte edit as the first --read case above, here to run the command that
    // --read suggests.
    ASSERT_EQ(run({"-b", "9710", "-t", "-24,45,116", "-r", "280600,12300,1240", "-C", "-i"}).status, 0);
    std::string table = file("airdenfactor.inc"), edited = table;
    edited.replace(edited.find("\tDB\t 88T\t; 115 -"), 8, "\tDB\t 89T");
    write_file(work / "edited.inc", edited);
    outcome o = run({"--read", "edited.inc", "-b9710"});
    EXPECT_EQ(o.status, 4);
    const std::string given = "No Steinhart-Hart coefficients give every byte; every byte but count 115's is given by\n"
                              "    thermtab ";
    std::size_t at = o.out.find(given);
    ASSERT_NE(at, std::string::npos) << o.out.substr(o.out.size() - 300);
    // Every word of the output after the prefix becomes an argument, so the suggested command has
    // to be the last thing printed.
    std::istringstream words(o.out.substr(at + given.size()));
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    fs::create_directory(work / "again");
    // The table is moved aside so the suggested command writes airdenfactor.inc anew; its original
    // text is still held in table.
    fs::rename(work / "airdenfactor.inc", work / "original.inc");
    ASSERT_EQ(run(args).status, 0);
    std::vector<std::string> again = db_rows(file("airdenfactor.inc")), original = db_rows(table);
    ASSERT_EQ(again.size(), 256u);
    // All 256 rows must match the unedited table, count 115 included, so the suggested
    // coefficients restore the byte that was edited.
    for (int count = 0; count < 256; ++count) EXPECT_EQ(again[count], original[count]) << count;
}

TEST_F(EndToEnd, ReadGivesACommandThatWritesTheSameBytes) {
    write_file(work / "thermfactor.inc", golden("example_thermfactor.inc"));
    write_file(work / "airdenfactor.inc", golden("example_airdenfactor.inc"));
    outcome o = run({"--read", "thermfactor.inc", "--read", "airdenfactor.inc"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    // Count 128 is 109 in the coolant table: 69 <= T < 70.
    EXPECT_NE(o.out.find("\n128 -    2509.61    109   69.00 <= T < 70.00\n"), std::string::npos);
    const std::string found = "Steinhart-Hart coefficients that give every byte:\n    thermtab ";
    std::size_t at = o.out.find(found);
    ASSERT_NE(at, std::string::npos);
    std::string command = o.out.substr(at + found.size());
    command = command.substr(0, command.find('\n'));
    std::vector<std::string> args;
    std::istringstream words(command);
    for (std::string w; words >> w;) args.push_back(w);
    // The suggested command starts with the bias and ends with -i, so it writes the air table as
    // well.
    EXPECT_EQ(args.front(), "-b2490");
    EXPECT_EQ(args.back(), "-i");
    fs::create_directory(work / "again");
    // Both tables are moved into a subdirectory so the rerun in work writes them afresh.
    for (const char* name : {"thermfactor.inc", "airdenfactor.inc"}) fs::rename(work / name, work / "again" / name);
    o = run(args);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(db_lines(file("thermfactor.inc")), db_lines(golden("example_thermfactor.inc")));
    EXPECT_EQ(db_lines(file("airdenfactor.inc")), db_lines(golden("example_airdenfactor.inc")));

    // A byte no curve gives.
    std::string edited = golden("example_thermfactor.inc");
    // 150 at count 128 is far from 109, so no curve fits it and --read names that count under
    // status 4.
    edited.replace(edited.find("\tDB\t109T\t; 128"), 9, "\tDB\t150T");
    write_file(work / "edited.inc", edited);
    o = run({"--read", "edited.inc"});
    EXPECT_EQ(o.status, 4);
    EXPECT_EQ(o.err, "thermtab: no Steinhart-Hart coefficients give every byte; the byte at count 128 is the one the "
                     "others disagree with\n");
    // A DW line where a DB line is due. Under --read a malformed table is status 2, while --check
    // reports unreadable tables with status 4.
    write_file(work / "bad.inc", "THERMFACTOR:\n\tDW\t1\n");
    o = run({"--read", "bad.inc"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "thermtab: bad.inc:2: expected a DB line: \"DW\t1\"\n");
    // A file that cannot be opened is status 1, with the system's reason appended.
    o = run({"--read", "nosuch.inc"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "thermtab: cannot read nosuch.inc: No such file or directory\n");
    // --read takes the sensor from the file it reads, so asking for tables to be written as well
    // is refused.
    o = run({"--read", "edited.inc", "-c"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "thermtab: --read takes no -c or -i: it writes no table and reads the sensor from the file\n" +
                         try_help);
}

}  // namespace
