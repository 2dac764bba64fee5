// End to end, the run that writes tables: the built-in sensor, the usage example,
// faults the tables survive, checks and --strict, the inputs that describe a
// sensor (points, volts, counts, logs, rows to follow) and slips of units and wiring.
#include "end_to_end.h"

namespace {

using namespace e2e;

TEST_F(EndToEnd, BuiltInSensorOnConsole) {
    outcome o = run({});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, golden("builtin_console.txt"));
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(files(), names{});
}

TEST_F(EndToEnd, BuiltInSensorIncludeFiles) {
    outcome o = run({"-i", "-c"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(files(), (names{"airdenfactor.inc", "thermfactor.inc"}));
    EXPECT_EQ(file("thermfactor.inc"), golden("builtin_thermfactor.inc"));
    EXPECT_EQ(file("airdenfactor.inc"), golden("builtin_airdenfactor.inc"));
}

TEST_F(EndToEnd, UsageScreenExample) {
    outcome o = run({"-t0,70,100", "-r6000,450,190", "-C", "-i", "-c"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(files(), (names{"airdenfactor.inc", "thermfactor.inc"}));
    EXPECT_EQ(file("thermfactor.inc"), golden("example_thermfactor.inc"));
    EXPECT_EQ(file("airdenfactor.inc"), golden("example_airdenfactor.inc"));
}

TEST_F(EndToEnd, OptionCharactersAfterTheLetterAreIgnored) {
    outcome o = run({"-ifoo"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(files(), names{"airdenfactor.inc"});
    EXPECT_EQ(file("airdenfactor.inc"), golden("builtin_airdenfactor.inc"));
}

TEST_F(EndToEnd, OverwritesAnEarlierTable) {
    write_file(work / "thermfactor.inc", "old table\n");
    outcome o = run({"-c"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(file("thermfactor.inc"), golden("builtin_thermfactor.inc"));
    EXPECT_EQ(files(), names{"thermfactor.inc"});
}

TEST_F(EndToEnd, RejectedRunsLeaveTablesAlone) {
    struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"-c", "-r1,2"}, 2, closed(usage_with_error("Wrong number of resistance values (should be 3)", "1,2"), r_wanted)},
        {{"-c", "-c"}, 2, usage_with_error("CTS file already opened.", "-c")},
        {{"-i", "-c", "-i"}, 2, usage_with_error("IAT file already opened.", "-i")},
        {{"-c", "-bfoo"}, 2, closed(usage_with_error("Invalid bias resistor value.", "foo"), b_wanted)},
        {{"-c", "-x"}, 2, closed(usage_screen, "-x is not an option")},
        {{"-c", "-h"}, 0, help_screen},
        {{"-i", "-c", "-?"}, 0, help_screen},
    };
    for (const auto& c : cases) {
        write_file(work / "thermfactor.inc", "precious\n");
        outcome o = run(c.args);
        EXPECT_EQ(o.status, c.status) << c.args[1];
        EXPECT_EQ(o.out, "") << c.args[1];
        EXPECT_EQ(o.err, c.err) << c.args[1];
        EXPECT_EQ(file("thermfactor.inc"), "precious\n") << c.args[1];
        EXPECT_EQ(files(), names{"thermfactor.inc"}) << c.args[1];  // no airdenfactor.inc, no temporary
    }
}

TEST_F(EndToEnd, StandardOutputFull) {
    outcome o = run({}, with([](run_options& o) { o.stdout_path = "/dev/full"; }));
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "thermtab: cannot write standard output: No space left on device\n");
    EXPECT_EQ(files(), names{});
}

TEST_F(EndToEnd, IncludeFileTooLarge) {
    write_file(work / "thermfactor.inc", "old table\n");
    outcome o = run({"-i", "-c"}, with([](run_options& o) { o.file_size_limit = 4096; }));
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    // Each table is about 6 kB: neither fits, and neither replaces anything.
    EXPECT_EQ(o.err,
              "thermtab: cannot write thermfactor.inc: File too large\n"
              "thermtab: cannot write airdenfactor.inc: File too large\n");
    EXPECT_EQ(file("thermfactor.inc"), "old table\n");
    EXPECT_EQ(files(), names{"thermfactor.inc"});
}

TEST_F(EndToEnd, IncludeFileCannotBeCreated) {
    // A directory stands where the table should go: the report still reaches
    // the console, as the option failed, and the failure is reported.
    fs::create_directory(work / "thermfactor.inc");
    outcome o = run({"-c"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, golden("builtin_console.txt"));
    EXPECT_EQ(o.err, "thermtab: cannot create thermfactor.inc: Is a directory\n");
    EXPECT_TRUE(fs::is_directory(work / "thermfactor.inc"));
    EXPECT_EQ(files(), names{"thermfactor.inc"});
}

TEST_F(EndToEnd, LastFileOptionDecidesTheConsole) {
    fs::create_directory(work / "airdenfactor.inc");
    outcome o = run({"-c", "-i"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, golden("builtin_console.txt"));  // -i failed, so the console is on
    EXPECT_EQ(o.err, "thermtab: cannot create airdenfactor.inc: Is a directory\n");
    EXPECT_EQ(file("thermfactor.inc"), golden("builtin_thermfactor.inc"));

    fs::remove(work / "thermfactor.inc");
    o = run({"-i", "-c"});  // -c opened last: the console is off
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(file("thermfactor.inc"), golden("builtin_thermfactor.inc"));
}

// ---- Faults: the tables survive them ----------------------------------------


struct fault_case {
    const char* name;
    std::vector<std::string> args;
    run_options options;
    std::function<void(const fs::path&)> scene;  // besides the two old tables
    int status;
    std::string err;
    std::string coolant;  // thermfactor.inc afterwards ("golden" for the built-in table)
    std::string air;      // airdenfactor.inc afterwards; empty when it is a directory
};

std::vector<std::string> strace_injecting(const char* calls) {
    return {"strace", "-f", "-qq", "-o", "/dev/null", "-e", std::string("inject=") + calls};
}

void air_table_is_a_directory(const fs::path& work) {
    fs::remove(work / "airdenfactor.inc");
    fs::create_directory(work / "airdenfactor.inc");
}

const char* const air_is_directory = "thermtab: cannot create airdenfactor.inc: Is a directory\n";

// `sig` arrives while the run waits in the middle of writing the console
// table (on, as -i failed): the coolant table's temporary must go.
fault_case signal_case(const char* name, int sig) {
    return {name, {"-c", "-i"}, with([sig](run_options& o) { o.signal_when_blocked = sig; }), air_table_is_a_directory,
            128 + sig, air_is_directory, old_coolant, ""};
}

TEST_F(EndToEnd, FaultsLeaveTablesWholeAndNoTemporaries) {
    const std::string binary = THERMTAB_BINARY;  // the name strace runs it by
    const fault_case cases[] = {
        // A closed descriptor must not be taken by a temporary: the console
        // table (on, as -i failed) would be written into thermfactor.inc.
        {"closed stdout", {"-c", "-i"}, with([](run_options& o) { o.close_stdout = true; }), air_table_is_a_directory, 1,
         std::string(air_is_directory) + "thermtab: cannot write standard output: Bad file descriptor\n", "golden", ""},
        {"closed stderr", {"-c", "-i"}, with([](run_options& o) { o.close_stderr = true; }), air_table_is_a_directory, 1, "", "golden", ""},
        // Signals while the run waits in the middle of writing: every one
        // that ends a process and can be caught.
        signal_case("SIGTERM", SIGTERM), signal_case("SIGINT", SIGINT), signal_case("SIGHUP", SIGHUP),
        signal_case("SIGQUIT", SIGQUIT), signal_case("SIGUSR1", SIGUSR1), signal_case("SIGUSR2", SIGUSR2),
        signal_case("SIGALRM", SIGALRM), signal_case("SIGVTALRM", SIGVTALRM), signal_case("SIGPROF", SIGPROF),
        signal_case("SIGRTMIN", SIGRTMIN),
        {"SIGPIPE", {"-c", "-i"}, with([](run_options& o) { o.broken_pipe = true; }), air_table_is_a_directory, 128 + SIGPIPE, air_is_directory,
         old_coolant, ""},
        // ulimit -f 1: the first table's write exceeds the limit.
        {"SIGXFSZ", {"-c", "-i"}, with([](run_options& o) {
             o.file_size_limit = 1024;
             o.default_sigxfsz = true;
         }), nullptr, 128 + SIGXFSZ, "",
         old_coolant, old_air},
        // fsync fails: an I/O failure like any other.
        {"fsync fails", {"-c", "-i"}, with([](run_options& o) { o.prefix = strace_injecting("fsync:error=EIO"); }), nullptr, 1,
         binary + ": cannot write thermfactor.inc: Input/output error\n" + binary +
             ": cannot write airdenfactor.inc: Input/output error\n",
         old_coolant, old_air},
    };
    for (const fault_case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : fs::directory_iterator(work)) fs::remove_all(e.path());
        write_file(work / "thermfactor.inc", old_coolant);
        write_file(work / "airdenfactor.inc", old_air);
        if (c.scene) c.scene(work);
        outcome o = run(c.args, c.options);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(file("thermfactor.inc"), c.coolant == "golden" ? golden("builtin_thermfactor.inc") : c.coolant);
        if (c.air.empty())
            EXPECT_TRUE(fs::is_directory(work / "airdenfactor.inc"));
        else
            EXPECT_EQ(file("airdenfactor.inc"), c.air);
        EXPECT_EQ(files(), (names{"airdenfactor.inc", "thermfactor.inc"}));  // no temporary left
    }
}

TEST_F(EndToEnd, TemporaryThatCannotBeRemovedIsReported) {
    write_file(work / "thermfactor.inc", old_coolant);
    run_options opt;
    opt.prefix = strace_injecting("fsync:error=EIO");
    opt.prefix.insert(opt.prefix.end(), {"-e", "inject=unlink:error=EPERM"});
    outcome o = run({"-c"}, opt);
    EXPECT_EQ(o.status, 1);
    // The temporary stays, and the message names it.
    names left = files();
    left.erase("thermfactor.inc");
    ASSERT_EQ(left.size(), 1u);
    std::string temp = *left.begin();
    EXPECT_EQ(temp.substr(0, 17), ".thermfactor.inc.");
    EXPECT_EQ(temp.size(), 25u);
    std::string program = THERMTAB_BINARY;
    EXPECT_EQ(o.err, program + ": cannot write thermfactor.inc: Input/output error\n" + program + ": cannot remove " +
                         temp + ": Operation not permitted\n");
    EXPECT_EQ(file("thermfactor.inc"), old_coolant);
}

TEST_F(EndToEnd, TablesLandWhereTheUserKeepsThem) {
    fs::create_directory(work / "fw");
    // A link to the firmware tree: the target gets the table, the link stays.
    write_file(work / "fw" / "thermfactor.inc", old_coolant);
    fs::create_symlink("fw/thermfactor.inc", work / "thermfactor.inc");
    // A dangling link: its target is created, as opening it would.
    fs::create_symlink("fw/air.inc", work / "airdenfactor.inc");
    outcome o = run({"-c", "-i"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_TRUE(fs::is_symlink(work / "thermfactor.inc"));
    EXPECT_TRUE(fs::is_symlink(work / "airdenfactor.inc"));
    EXPECT_EQ(file("fw/thermfactor.inc"), golden("builtin_thermfactor.inc"));
    EXPECT_EQ(file("fw/air.inc"), golden("builtin_airdenfactor.inc"));
    EXPECT_EQ(files("fw"), (names{"air.inc", "thermfactor.inc"}));
}

TEST_F(EndToEnd, ReplacedTableKeepsItsMode) {
    struct {
        mode_t old_mode;  // 0 for no old table
        mode_t umask;
        mode_t expected;
    } cases[] = {
        {0640, 022, 0640},
        {0600, 022, 0600},
        {0444, 022, 0444},  // stays read-only, even for root
        {0, 022, 0644},     // a new table: 0666 less the umask
        {0, 077, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.old_mode);
        fs::remove(work / "thermfactor.inc");
        if (c.old_mode != 0) {
            write_file(work / "thermfactor.inc", old_coolant);
            chmod((work / "thermfactor.inc").c_str(), c.old_mode);
        }
        mode_t before = umask(c.umask);
        outcome o = run({"-c"});
        umask(before);
        EXPECT_EQ(o.status, 0);
        struct stat st;
        ASSERT_EQ(stat((work / "thermfactor.inc").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.expected);
        EXPECT_EQ(file("thermfactor.inc"), golden("builtin_thermfactor.inc"));
    }
}

TEST_F(EndToEnd, TablesThatCannotBeWrittenThere) {
    struct {
        const char* name;
        std::function<void(const fs::path&)> scene;
        std::string err;
    } cases[] = {
        {"link loop",
         [](const fs::path& w) {
             fs::create_symlink("loop", w / "thermfactor.inc");
             fs::create_symlink("thermfactor.inc", w / "loop");
         },
         "thermtab: cannot create thermfactor.inc: Too many levels of symbolic links\n"},
        // Never renamed over a device.
        {"link to a device", [](const fs::path& w) { fs::create_symlink("/dev/null", w / "thermfactor.inc"); },
         "thermtab: cannot create thermfactor.inc: Not a regular file\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : fs::directory_iterator(work)) fs::remove_all(e.path());
        c.scene(work);
        names before = files();
        outcome o = run({"-c"});
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, golden("builtin_console.txt"));  // the option failed: the console has the report
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(files(), before);
    }
}

TEST_F(EndToEnd, UnwritableDirectoryAsAnotherUser) {
    // The directory is root's and closed to others; the old table is
    // writable by anyone, but the temporary cannot be made beside it.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to switch users";
    chmod(dir.c_str(), 0755);
    chmod(work.c_str(), 0755);
    write_file(work / "thermfactor.inc", old_coolant);
    chmod((work / "thermfactor.inc").c_str(), 0666);
    run_options opt;
    opt.prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    outcome o = run({"-c"}, opt);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, std::string(THERMTAB_BINARY) + ": cannot create thermfactor.inc: Permission denied\n");
    EXPECT_EQ(file("thermfactor.inc"), old_coolant);
    EXPECT_EQ(files(), names{"thermfactor.inc"});
}

TEST_F(EndToEnd, HelpThatCannotBeWrittenFails) {
    outcome o = run({"-h"});
    EXPECT_EQ(o.status, 0);
    run_options opt;
    opt.close_stderr = true;
    o = run({"-h"}, opt);
    EXPECT_EQ(o.status, 1);
}

// ---- Checks and --strict ----------------------------------------------------

// The built-in sensor's tables with no bias resistor: every resistance 0, so
// every temperature is absolute zero (-459.67 °F), every coolant byte 0 and
// every density byte 1760705.
std::string zero_bias_table(const char* golden_name, const char* byte) {
    std::istringstream in(golden(golden_name));
    std::string text, line;
    for (int n = 0; std::getline(in, line); ++n) {
        if (std::size_t at = line.find("2490"); at != std::string::npos && line.find(" ohm bias resistor") != std::string::npos)
            line = line.substr(0, at).append("0").append(line.substr(at + 4));
        if (n >= 10 && n <= 263) {
            std::string count = std::to_string(n - 9);
            line = std::string("\tDB\t").append(byte).append("T\t; ").append(3 - count.size(), ' ').append(count).append(" - -459.7");
        }
        text += line + "\n";
    }
    return text;
}

const std::string zero_bias_warnings =
    "thermtab: warning: bias resistor 0 ohm is not a finite positive number\n"
    "thermtab: warning: temperature stays flat from count 1 to 2 (-459.67 °F)\n"
    "thermtab: warning: air-density byte at count 1 is 1760705, outside 0..255\n";


TEST_F(EndToEnd, NonsenseTableIsWrittenAsBeforeWithWarnings) {
    outcome o = run({"-b0", "-i", "-c"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, zero_bias_warnings);
    EXPECT_EQ(file("thermfactor.inc"), zero_bias_table("builtin_thermfactor.inc", "  0"));
    EXPECT_EQ(file("airdenfactor.inc"), zero_bias_table("builtin_airdenfactor.inc", "1760705"));
}

TEST_F(EndToEnd, StrictWritesNothingForANonsenseTable) {
    write_file(work / "thermfactor.inc", old_coolant);
    outcome o = run({"-b0", "-i", "-c", "--strict"});
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, zero_bias_warnings + nothing_written);
    EXPECT_EQ(file("thermfactor.inc"), old_coolant);
    EXPECT_EQ(files(), names{"thermfactor.inc"});

    o = run({"--strict", "-b0"});  // nor the console table
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, zero_bias_warnings + nothing_written);
}

TEST_F(EndToEnd, LongOptionsThatAreNotAccepted) {
    struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"-c", "--frobnicate"}, "thermtab: --frobnicate: no such option; thermtab --help lists every option\n"},
        {{"-c", "--strict=yes"}, "thermtab: --strict=yes: --strict takes no value; write --strict\n" + try_help},
        {{"-c", "--"}, closed(usage_screen, "-- is not an option")},  // as any unknown letter
    };
    for (const auto& c : cases) {
        outcome o = run(c.args);
        EXPECT_EQ(o.status, 2) << c.args[1];
        EXPECT_EQ(o.out, "") << c.args[1];
        EXPECT_EQ(o.err, c.err) << c.args[1];
        EXPECT_EQ(files(), names{}) << c.args[1];
    }
}

// ---- Datasheets in: --points, --beta; --version and --help ---------------------

// The usage screen's example as a table of points, in Celsius.
const std::string example_points = "# the usage screen's example\ntemperature,resistance\n0,6000\n70,450\n100,190\n";

// The usage example's tables, byte for byte, by other routes: --strict
// changes nothing for a sound table, and three points from a file are the
// exact solve of -t and -r.
TEST_F(EndToEnd, UsageExampleByOtherRoutes) {
    write_file(work / "points.csv", example_points);
    const std::vector<std::string> routes[] = {
        {"--strict", "-t0,70,100", "-r6000,450,190", "-C", "-i", "-c"},
        {"--points", "points.csv", "-C", "-i", "-c"},
    };
    for (const auto& args : routes) {
        fs::remove(work / "thermfactor.inc");
        fs::remove(work / "airdenfactor.inc");
        outcome o = run(args);
        EXPECT_EQ(o.status, 0) << args[0];
        EXPECT_EQ(o.out, "") << args[0];
        EXPECT_EQ(o.err, "") << args[0];
        EXPECT_EQ(file("thermfactor.inc"), golden("example_thermfactor.inc")) << args[0];
        EXPECT_EQ(file("airdenfactor.inc"), golden("example_airdenfactor.inc")) << args[0];
    }
}

// A published table, fitted: every row confirmed, the largest difference
// stated, all 256 rows; from a file or from standard input alike.
const std::string ceiling_note = "thermtab: note: the coolant table tops out at 215 °F from count 70 on (";

// The ceiling is the coolant byte's: a run that makes no coolant table
// (the air table alone, the console table, --tolerance) does not mention it.
TEST_F(EndToEnd, TheCoolantCeilingIsNotedOnlyWithACoolantTable) {
    const struct {
        std::vector<std::string> args;
        bool noted;
    } cases[] = {
        {{"--sensor", "10k-b4050", "-c"}, true},
        {{"--sensor", "10k-b4050", "-c", "--check"}, true},
        {{"--sensor", "10k-b4050", "-i"}, false},
        {{"--sensor", "10k-b4050"}, false},
        {{"--sensor", "10k-b4050", "--tolerance", "1,1"}, false},
    };
    for (const auto& c : cases) {
        outcome o = run(c.args);
        EXPECT_EQ(o.err.find("tops out at 215 °F") != std::string::npos, c.noted) << c.args.back() << o.err;
    }
}

TEST_F(EndToEnd, PublishedTableFromFileOrStandardInput) {
    // Murata NCP15XH103 (10 kOhm, B 3380) R-T table, as carried in the Linux
    // kernel's drivers/hwmon/ntc_thermistor.c: temperature (°C), resistance.
    const std::string table =
        "temperature_c,resistance_ohm\n-40,247565\n-35,181742\n-30,135128\n-25,101678\n-20,77373\n"
        "-15,59504\n-10,46222\n-5,36244\n0,28674\n5,22878\n10,18399\n15,14910\n20,12169\n25,10000\n"
        "30,8271\n35,6883\n40,5762\n45,4851\n50,4105\n55,3492\n60,2985\n65,2563\n70,2211\n75,1915\n"
        "80,1666\n85,1454\n90,1275\n95,1121\n100,990\n105,876\n110,779\n115,694\n120,620\n125,556\n";
    write_file(work / "ncp15xh103.csv", table);
    outcome o = run({"--points", "ncp15xh103.csv", "-C", "-c", "-i"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "");
    // Nothing wrong; only the coolant table's ceiling: 215 °F is 101.7 °C,
    // about 953 ohm by the table, which count 70 (941 ohm) is just past.
    EXPECT_EQ(o.err.substr(0, ceiling_note.size()), ceiling_note) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1);
    // What a tuner can do about it is said with it.
    EXPECT_NE(o.err.find("the controller reads 215 °F for anything hotter: set fan and overheat thresholds below "
                         "215 °F (no bias or sensor lifts this)\n"), std::string::npos) << o.err;
    std::string coolant = file("thermfactor.inc"), air = file("airdenfactor.inc");
    for (const std::string* text : {&coolant, &air}) {
        std::istringstream in(*text);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        ASSERT_EQ(lines.size(), 6u + 4u + 34u + 1u + 3u + 256u);  // header, block title, points, largest, labels, rows
        EXPECT_EQ(lines[2], "; ");  // sensor data without -l
        EXPECT_EQ(lines[5].substr(0, 40), "; Computed Steinhart-Hart coefficients: ");
        EXPECT_EQ(lines[10].substr(0, 31), ";     247565.00        -40.00  ");  // -40 °C is -40 °F
        EXPECT_EQ(lines[44].substr(0, 21), "; Largest difference:");
        EXPECT_EQ(lines[48].substr(0, 4), "\tDB\t");
    }

    fs::remove(work / "thermfactor.inc");
    fs::remove(work / "airdenfactor.inc");
    run_options from_stdin;
    from_stdin.stdin_text = table;
    std::string err = o.err;
    o = run({"-c", "-C", "--points", "-", "-i"}, from_stdin);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, err);
    EXPECT_EQ(file("thermfactor.inc"), coolant);
    EXPECT_EQ(file("airdenfactor.inc"), air);
}

TEST_F(EndToEnd, BadPointsAreRejectedBeforeAnythingIsWritten) {
    struct {
        std::string table;
        std::string err;
    } cases[] = {
        {"0,6000\n70,450\n100,0\n", "thermtab: points.csv:3: resistance 0 is not positive\n"},
        {"0,6000\n70,450\n", "thermtab: points.csv: 2 points, but at least 3 are needed\n"},
        {"0,6000\n-300,450\n100,190\n", "thermtab: points.csv:2: temperature -300 is at or below absolute zero\n"},
    };
    for (const auto& c : cases) {
        write_file(work / "thermfactor.inc", old_coolant);
        write_file(work / "points.csv", c.table);
        outcome o = run({"-c", "-i", "--points", "points.csv", "-C"});
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(file("thermfactor.inc"), old_coolant);
        EXPECT_EQ(files(), (names{"points.csv", "thermfactor.inc"}));
    }
}

TEST_F(EndToEnd, VersionOnStandardOutput) {
    outcome o = run({"--version"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "thermtab 2.2\n");
    EXPECT_EQ(o.err, "");
}

TEST_F(EndToEnd, LongHelpOnStandardOutputShortHelpAsBefore) {
    outcome o = run({"--help"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    ASSERT_EQ(o.out.substr(0, usage_screen.size()), usage_screen);
    std::string rest = o.out.substr(usage_screen.size());
    EXPECT_EQ(rest.substr(0, 15), "\nLong options:\n");
    // Under headings, each option at the start of its entry.
    for (const char* heading : {"\nDescribing the sensor:\n", "\nThe circuit:\n", "\nInstead of the tables:\n", "\nThe run:\n"})
        EXPECT_NE(rest.find(heading), std::string::npos) << heading;
    for (const char* option : {"--points FILE", "--beta B,R0[,T0]", "--strict", "--version", "--help", "--identify",
                               "--measured-on KEY=VALUE,...", "--divider RTOP,RBOTTOM"})
        EXPECT_NE(rest.find(std::string("\n  ") + option), std::string::npos) << option;
    // No line wider than 79 columns (characters: °, Ω count once).
    std::istringstream lines(o.out);
    for (std::string line; std::getline(lines, line);) {
        std::size_t columns = 0;
        for (char c : line) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        EXPECT_LE(columns, 79u) << line;
    }
    // -h and -? keep the usage screen, then one line to the long options.
    for (const char* h : {"-h", "-?"}) {
        o = run({h});
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, usage_screen + "For the long options (--points, --sensor, --beta, --check, --identify and more): "
                                        "thermtab --help\n");
        EXPECT_EQ(o.err, help_screen);
    }
}

// ---- Input that is plainly wrong never becomes a table silently ---------------


struct refusal_case {
    const char* name;
    std::string table;                // points.csv
    std::vector<std::string> args;
    int status;
    std::string err;
};

TEST_F(EndToEnd, PlainlyWrongInputIsRefusedAndNothingIsWritten) {
    const std::string example_rows = "0,6000\n70,450\n100,190\n";
    const refusal_case cases[] = {
        // A number past the largest double is no more a number than "inf".
        {"overflow", "0,27280\n10,1e999\n20,12090\n30,8312\n", {"--points", "points.csv", "-C"}, 2,
         "thermtab: points.csv:2: \"1e999\" is out of range for a number\n"},
        {"underflow", "0,27280\n1e-999,17000\n20,12090\n30,8312\n", {"--points", "points.csv", "-C"}, 2,
         "thermtab: points.csv:2: \"1e-999\" is out of range for a number\n"},
        {"beta overflow", "", {"--beta", "1e999,10000"}, 2,
         "thermtab: --beta 1e999,10000: a beta sensor is BETA,R0[,T0], all positive; write it as --beta 3950,10000 "
         "(B 3950 K, 10 kOhm at 25 °C)\n" + try_help},
        // A NUL is not text: the line is shown escaped.
        {"NUL in a number", std::string("0,27280\n10,17\0" "96\n20,12090\n", 23), {"--points", "points.csv", "-C"}, 2,
         "thermtab: points.csv:2: not a line of text (byte \\x00 at column 6): \"10,17\\x0096\"\n"},
        {"binary garbage cut short", "0,1\n" + std::string(200, '\xff') + "\n", {"--points", "points.csv"}, 2,
         "thermtab: points.csv:2: not a line of text (byte \\xff at column 1): \"" +
             [] { std::string e; for (int i = 0; i < 60; ++i) e += "\\xff"; return e; }() + "...\"\n"},
        // A mistyped first row is not a header.
        {"mistyped first row", "-40,19o\n25,10000\n125,339\n150,200\n", {"--points", "points.csv", "-C"}, 2,
         "thermtab: points.csv:1: \"19o\" is not a number\n"},
        {"header unit against -F", "T(°C),R\n" + example_rows, {"--points", "points.csv", "-F"}, 2,
         "thermtab: points.csv:1: the header gives the temperatures in °C, but -F says °F\n"},
        {"kelvin header against -C", "temperature [K], resistance [ohm]\n" + example_rows,
         {"-C", "--points", "points.csv"}, 2,
         "thermtab: points.csv:1: the header gives the temperatures in kelvin, but -C says °C\n"},
        // Columns are found in any order (see TablesAsSpreadsheetsAndLoggersWriteThem), but one must be the
        // temperature.
        {"no temperature column", "Time (s),Coolant ADC\n0,200\n1,190\n2,180\n", {"--points", "points.csv"}, 2,
         "thermtab: points.csv:1: the header names no temperature column (it names \"Time\" and \"Coolant ADC\"); "
         "name the thermometer's column T, Temp or Temperature, with its unit: T(°C): \"Time (s),Coolant ADC\"\n"},
        {"no file name", "", {"--points="}, 2, "thermtab: --points needs a file name (- for standard input)\n" + try_help},
        {"no file name apart", "", {"--points", ""}, 2, "thermtab: --points needs a file name (- for standard input)\n" + try_help},
        {"a line without end", "0,1\n" + std::string(5000, '1'), {"--points", "points.csv"}, 2,
         "thermtab: points.csv:2: line is longer than 4096 bytes\n"},
        {"repeated resistances only", "0,10\n1,10\n2,20\n3,20\n", {"--points", "points.csv"}, 2,
         "thermtab: points.csv: the points have fewer than 3 different resistances\n"},
    };
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : fs::directory_iterator(work)) fs::remove_all(e.path());
        write_file(work / "thermfactor.inc", old_coolant);
        write_file(work / "points.csv", c.table);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-c", "-i"});
        outcome o = run(args);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(file("thermfactor.inc"), old_coolant);
        EXPECT_EQ(files(), (names{"points.csv", "thermfactor.inc"}));
    }
}

// What a spreadsheet exports: a byte order mark and a header naming the
// unit. The header's °C needs no -C, and an agreeing -C changes nothing.
TEST_F(EndToEnd, HeaderUnitAndByteOrderMark) {
    const std::string headers[] = {"\xEF\xBB\xBFT(°C),R(ohm)\n", "temp_c\tresistance\n", "Temperature [degC] Resistance [Ohm]\n",
                                   "# a sensor\nCelsius Ohms\n"};
    for (const std::string& header : headers) {
        for (const char* unit : {"", "-C"}) {
            SCOPED_TRACE(header + unit);
            fs::remove(work / "thermfactor.inc");
            fs::remove(work / "airdenfactor.inc");
            std::string rows = "0,6000\n70,450\n100,190\n";
            write_file(work / "points.csv", header + rows);
            std::vector<std::string> args = {"--points", "points.csv", "-i", "-c"};
            if (*unit) args.push_back(unit);
            outcome o = run(args);
            EXPECT_EQ(o.status, 0);
            EXPECT_EQ(o.err, "");
            EXPECT_EQ(file("thermfactor.inc"), golden("example_thermfactor.inc"));
            EXPECT_EQ(file("airdenfactor.inc"), golden("example_airdenfactor.inc"));
        }
    }
}

// One typed-wrong row among a published table's: the fit would spread it
// over the whole table; the warning names it, and --strict stops the run.
TEST_F(EndToEnd, RowTheRestDisagreesWithIsNamed) {
    // EPCOS/TDK B57330V2103 as in the Linux kernel's ntc_thermistor.c, with
    // 30 °C typed as 45 °C on line 16.
    std::string table = "temperature_c,resistance_ohm\n-40,190030\n-35,145360\n-30,112060\n-25,87041\n-20,68104\n"
                        "-15,53665\n-10,42576\n-5,34001\n0,27326\n5,22096\n10,17973\n15,14703\n20,12090\n"
                        "25,10000\n45,8311\n35,6941\n40,5825\n45,4911\n50,4158\n55,3536\n60,3019\n65,2588\n"
                        "70,2227\n75,1924\n80,1668\n85,1451\n90,1266\n95,1108\n100,973\n105,857\n110,757\n"
                        "115,671\n120,596\n125,531\n";
    write_file(work / "epcos.csv", table);
    outcome o = run({"--points", "epcos.csv", "-c"});
    EXPECT_EQ(o.status, 0);
    // 45 °C is 113 °F; the curve through the rest gives about 86 °F (30 °C).
    const std::string start = "thermtab: warning: epcos.csv:16: the row 113.00 °F, 8311 ohm is 2";
    EXPECT_EQ(o.err.substr(0, start.size()), start) << o.err;
    EXPECT_NE(o.err.find(" °F off the curve through the other 33 rows; without it the largest difference would be 0."),
              std::string::npos) << o.err;
    EXPECT_EQ(warnings_in(o.err), 1);
    fs::remove(work / "thermfactor.inc");
    o = run({"--points", "epcos.csv", "-c", "--strict"});
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(files(), names{"epcos.csv"});
}

// Slips in the shipped published tables, each named by its line as a
// warning, so that --strict writes nothing; the lines are the files' own
// (two comment lines and the header first: -40 °C is line 4, 30 °C line 18).
TEST_F(EndToEnd, RowsTheRestDisagreesWithAreEachNamed) {
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    const std::string epcos = read_file(fs::path(EXAMPLES_DIR) / "ntc-10k-epcos-b57330v2103.csv");
    const std::string murata = read_file(fs::path(EXAMPLES_DIR) / "ntc-10k-murata-ncp15xh103.csv");
    // A maker's seven rows (EPCOS's own values at -40, -20, 0, 20, 40, 70 and 100 °C), one typed 10 °C high.
    auto seven = [&](const std::string& typed) {
        std::string table = "T(°C),R\n";
        for (std::string t : {"-40", "-20", "0", "20", "40", "70", "100"}) {
            std::string start = "\n";
            start.append(t).append(",");
            std::size_t at = epcos.find(start) + start.size();
            std::string ohms = epcos.substr(at, epcos.find('\n', at) - at);
            table.append(t == typed ? std::to_string(std::stoi(t) + 10) : t).append(",").append(ohms).append("\n");
        }
        return table;
    };
    const struct {
        const char* name;
        std::string table;
        std::vector<int> lines;  // the rows named, each alone
    } cases[] = {
        {"three typos, 15 °C high", replaced(replaced(replaced(epcos, "\n30,", "\n45,"), "\n60,", "\n75,"), "\n90,", "\n105,"),
         {18, 24, 30}},
        {"two neighbours 15 °C high", replaced(replaced(epcos, "\n30,", "\n45,"), "\n35,", "\n50,"), {18, 19}},
        {"a swapped pair", replaced(replaced(epcos, "\n30,8311", "\n30,6941"), "\n35,6941", "\n35,8311"), {18, 19}},
        {"a 1 °C slip in a close table", replaced(murata, "\n65,", "\n64,"), {25}},
        {"seven rows, -40 typed high", seven("-40"), {2}},
        {"seven rows, 20 typed high", seven("20"), {5}},
        {"seven rows, 100 typed high", seven("100"), {8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(work / "t.csv", c.table);
        outcome o = run({"--points", "t.csv", "-C", "--strict", "-c", "-i"});
        EXPECT_EQ(o.status, 3) << o.err;
        EXPECT_EQ(warnings_in(o.err), static_cast<int>(c.lines.size())) << o.err;
        for (int line : c.lines)
            EXPECT_NE(o.err.find("thermtab: warning: t.csv:" + std::to_string(line) + ": the row "), std::string::npos)
                << line << "\n" << o.err;
        // Following the rows would follow the wrong ones: no line recommends it.
        EXPECT_EQ(o.err.find("--interpolate"), std::string::npos) << o.err;
        EXPECT_EQ(files(), names{"t.csv"});
    }
}

// Where the rows cannot tell which one is wrong, every row that explains the
// misfit is named, never one alone; and a °C table read as kelvin is said to be.
TEST_F(EndToEnd, WhatTheRowsCannotTellIsSaid) {
    // GM's air sensor as published (°F: 210 185, 158 450, 104 1800, 68 3400,
    // 32 7500, -4 25000, -40 100700) with 158 typed as 194: the table fits
    // its own rows only to 6.8 °F, and line 2's going explains as much.
    write_file(work / "gm.csv", "T(°F),R\n210,185\n194,450\n104,1800\n68,3400\n32,7500\n-4,25000\n-40,100700\n");
    outcome o = run({"--points", "gm.csv", "--strict", "-c"});
    EXPECT_EQ(o.status, 3);
    EXPECT_NE(o.err.find("thermtab: warning: gm.csv: one row disagrees with the rest, and the rows cannot tell which: "
                         "any of these explains it: line 2 ("),
              std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find(" or line 3 ("), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("--interpolate"), std::string::npos) << o.err;
    // The EPCOS rows 5 to 85 °C in °C with no unit: 5 K to 85 K, all below 200 K.
    write_file(work / "c.csv", "T,R\n5,22096\n25,10000\n50,4158\n85,1451\n");
    o = run({"--points", "c.csv", "--strict", "-c"});
    EXPECT_EQ(o.status, 3);
    EXPECT_NE(o.err.find("thermtab: warning: c.csv: no unit names the temperatures (no header unit, no -C or -F), so "
                         "they were read as kelvin, and 4 of 4 rows lie below 200 K (the coldest 5 K); give -C or -F"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(o.err.find("--interpolate"), std::string::npos) << o.err;
    EXPECT_EQ(run({"--points", "c.csv", "-C", "--strict", "-c"}).status, 0);
}

TEST_F(EndToEnd, PublishedTablesGiveNoWarning) {
    for (const char* name : {"ntc-10k-epcos-b57330v2103.csv", "ntc-10k-murata-ncp15xh103.csv"}) {
        SCOPED_TRACE(name);
        fs::copy_file(fs::path(EXAMPLES_DIR) / name, work / name, fs::copy_options::overwrite_existing);
        outcome o = run({"--points", name, "--strict", "-c"});
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(warnings_in(o.err), 0) << o.err;
    }
}

TEST_F(EndToEnd, OptionLettersRunTogetherAreWarnedAbout) {
    struct {
        const char* arg;
        const char* err;  // empty: nothing to say
    } cases[] = {
        {"-ic", "thermtab: warning: \"-ic\" is read as -i; give each option separately\n"},
        {"-ifoo", ""},  // as always: the rest of an option without a value is ignored
    };
    for (const auto& c : cases) {
        fs::remove(work / "airdenfactor.inc");
        outcome o = run({c.arg});
        EXPECT_EQ(o.status, 0) << c.arg;
        EXPECT_EQ(o.err, c.err) << c.arg;
        EXPECT_EQ(file("airdenfactor.inc"), golden("builtin_airdenfactor.inc"));
        EXPECT_EQ(files(), names{"airdenfactor.inc"}) << c.arg;
    }
    outcome o = run({"-cC", "--strict"});
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.err, "thermtab: warning: \"-cC\" is read as -c; give each option separately\n" + nothing_written);
    // -l takes the next argument whatever it is: a label that is an option
    // of thermtab is said to be, with the run's other findings.
    const std::string label_is = "thermtab: warning: the label is \"";
    const std::string not_read = "\", an option of thermtab: -l takes the next argument as the label whatever it is, so "
                                 "that option was not read as one; give the label after -l\n";
    fs::remove(work / "airdenfactor.inc");
    o = run({"--sensor", "gm", "-l", "-c", "-i", "--strict"});
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.err, label_is + "-c" + not_read + nothing_written);
    EXPECT_EQ(files(), names{});
    o = run({"-i", "-l", "--strict"});  // --strict is the label: the table is written
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, label_is + "--strict" + not_read);
    EXPECT_EQ(files(), names{"airdenfactor.inc"});
    o = run({"-i", "-l", "-mine"});  // not an option: nothing to say
    EXPECT_EQ(o.err, "");
}

TEST_F(EndToEnd, UnitOptionWithoutASolveIsNotWarnedAbout) {
    outcome o = run({"-s0.0015,0.00023,1.2e-7", "-C", "--strict"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    o = run({"-r28681,2238,177", "-C", "--strict"});  // this solve does read them
    EXPECT_EQ(o.status, 3);
}

TEST_F(EndToEnd, TwoTablesLeadingToOneFileAreRefused) {
    fs::create_directory(work / "fw");
    write_file(work / "fw" / "t.inc", old_coolant);
    fs::create_symlink("fw/t.inc", work / "thermfactor.inc");
    fs::create_symlink("./fw/../fw/t.inc", work / "airdenfactor.inc");
    outcome o = run({"-c", "-i"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "thermtab: cannot write thermfactor.inc and airdenfactor.inc: both lead to fw/t.inc, "
                     "which can hold only one table\n");
    EXPECT_EQ(file("fw/t.inc"), old_coolant);
    EXPECT_EQ(files(), (names{"airdenfactor.inc", "fw", "thermfactor.inc"}));
    EXPECT_EQ(files("fw"), names{"t.inc"});
}

TEST_F(EndToEnd, VersionAndHelpSayWhyTheyCouldNotBeWritten) {
    for (const char* option : {"--version", "--help"}) {
        outcome o = run({option}, with([](run_options& o) { o.stdout_path = "/dev/full"; }));
        EXPECT_EQ(o.status, 1) << option;
        EXPECT_EQ(o.err, "thermtab: cannot write standard output: No space left on device\n") << option;
    }
}

// After the renames the directory itself is synced, so that the new names
// survive a power cut as the new bytes do.
// Each table is flushed before its rename; then one sync of a directory
// makes every rename into it durable: one for two tables side by side, one
// each where a link puts a table elsewhere.
TEST_F(EndToEnd, RenamesAreMadeDurable) {
    fs::create_directory(dir / "elsewhere");
    const struct {
        const char* what;
        bool linked;  // thermfactor.inc a link into another directory
        std::vector<std::string> calls;
    } cases[] = {
        {"one directory", false, {"fsync file", "rename", "fsync file", "rename", "fsync " + work.string()}},
        {"two directories", true,
         {"fsync file", "rename", "fsync file", "rename", "fsync " + (dir / "elsewhere").string(),
          "fsync " + work.string()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(work / "thermfactor.inc");
        if (c.linked) fs::create_symlink(dir / "elsewhere" / "thermfactor.inc", work / "thermfactor.inc");
        run_options opt;
        std::string log = (dir / "strace.log").string();
        opt.prefix = {"strace", "-f", "-qq", "-y", "-o", log, "-e", "trace=rename,renameat,renameat2,fsync"};
        outcome o = run({"-c", "-i"}, opt);
        EXPECT_EQ(o.status, 0);
        std::ifstream in(log);
        std::vector<std::string> calls;
        for (std::string line; std::getline(in, line);) {
            if (line.find("rename") != std::string::npos) {
                calls.push_back("rename");
            } else if (line.find("fsync(") != std::string::npos) {
                std::size_t open = line.find('<'), close = line.find('>');
                std::string path = line.substr(open + 1, close - open - 1);
                calls.push_back(fs::is_directory(path) ? "fsync " + path : "fsync file");
            }
        }
        EXPECT_EQ(calls, c.calls);
    }
}

// A non-root user replacing a table the group shares keeps it the group's,
// where the user is in that group; otherwise the table becomes the user's
// group without a word.
TEST_F(EndToEnd, ReplacedTableKeepsItsGroupWhereTheUserMay) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to switch users";
    chmod(dir.c_str(), 0755);
    chmod(work.c_str(), 0777);
    const gid_t tuners = 4242;
    struct {
        const char* name;
        std::string groups;  // setpriv's --groups, or "" for --clear-groups
        mode_t mode;
        gid_t expected;
    } cases[] = {
        {"member of the group", std::to_string(tuners), 0660, tuners},
        {"not a member", "", 0666, 65534},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(work / "thermfactor.inc");
        write_file(work / "thermfactor.inc", old_coolant);
        ASSERT_EQ(chown((work / "thermfactor.inc").c_str(), 0, tuners), 0);
        chmod((work / "thermfactor.inc").c_str(), c.mode);
        run_options opt;
        opt.prefix = {"setpriv", "--reuid=65534", "--regid=65534"};
        opt.prefix.push_back(c.groups.empty() ? "--clear-groups" : "--groups=" + c.groups);
        outcome o = run({"-c"}, opt);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.err, "");
        struct stat st;
        ASSERT_EQ(stat((work / "thermfactor.inc").c_str(), &st), 0);
        EXPECT_EQ(st.st_gid, c.expected);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_NE(file("thermfactor.inc"), old_coolant);
    }
}

// ---- Sensors by name, circuits as wired --------------------------------------

TEST_F(EndToEnd, PresetIsItsPointsWithItsNameAsTheLabel) {
    // GM's points as published: -40 °C 100000 ohm, 40 °C 1459 ohm, 130 °C 70 ohm.
    const std::string label = "GM coolant/air temperature sensor (two-wire NTC, about 3.5 kOhm at 20 C) (--sensor gm; "
                              "rusefi/rusefi firmware/controllers/sensors/thermistors.cpp, setGmCltSensor(): "
                              "{-40, 40, 130, 100000, 1459, 70})";
    outcome o = run({"--sensor", "gm", "-c", "-i"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    std::string coolant = file("thermfactor.inc"), air = file("airdenfactor.inc");
    EXPECT_NE(coolant.find("\n; " + label + "\n"), std::string::npos);
    fs::remove(work / "thermfactor.inc");
    fs::remove(work / "airdenfactor.inc");
    o = run({"-t-40,40,130", "-r100000,1459,70", "-C", "-l", label, "-c", "-i"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(file("thermfactor.inc"), coolant);
    EXPECT_EQ(file("airdenfactor.inc"), air);
    // -l still sets the label.
    o = run({"--sensor", "GM", "-l", "my car", "-c"});
    EXPECT_NE(file("thermfactor.inc").find("\n; my car\n"), std::string::npos);
}

TEST_F(EndToEnd, SensorListAndUnknownNames) {
    outcome o = run({"--sensor", "list"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out.substr(0, 11), "gm         ");
    EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 8);  // every line of sensors.csv
    o = run({"--sensor=list=BMW"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out.substr(0, 5), "bmw  ");
    EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 3);
    o = run({"--sensor", "list=bosh"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "thermtab: unknown sensor \"bosh\"; the nearest: bosch-2k5 ('thermtab --sensor list' shows them "
                     "all)\n" + try_help);
    o = run({"--sensor", "chrysller", "-c"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "thermtab: unknown sensor \"chrysller\"; the nearest: chrysler ('thermtab --sensor list' shows "
                     "them all)\n" + try_help);
    EXPECT_EQ(files(), names{});
    o = run({"--sensor", "gm", "--beta", "3950,10000"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, usage_with_error("Options --sensor and --beta both describe the sensor.", "--beta"));
}

// A 5 V pull-up into a 3.3 V converter through a 10k/20k divider: the chain
// loads the node to at most 5 x 30000 / 32490 = 4.617 V, 3.078 V at the pin,
// count 237.8; counts 238 to 254 cannot occur and are sensor failures.
TEST_F(EndToEnd, CircuitAsWired) {
    outcome o = run({"--supply", "5", "--adc-ref", "3.3", "--divider", "10000,20000", "-c", "-i"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "thermtab: note: 17 counts (238–254) cannot come from this circuit: they are sensor "
                     "failures in the tables\n");
    const std::string circuit = "; Circuit: bias 2490 ohm to 5 V, ADC reference 3.3 V, divider 10000 ohm to the pin, "
                                "20000 ohm to ground; R at count n = 1/(1/(2490/(255/n*(5/3.3)*(20000/30000) - 1)) - "
                                "1/30000)\n";
    for (const char* name : {"thermfactor.inc", "airdenfactor.inc"}) {
        std::string table = file(name);
        EXPECT_NE(table.find(circuit), std::string::npos) << name;
        EXPECT_NE(table.find(name[0] == 't' ? "\tDB\t210T\t; 238 - sensor failure.\n" : "\tDB\t100T\t; 254 - sensor failure.\n"),
                  std::string::npos) << name;
        EXPECT_EQ(table.find("237 - sensor failure."), std::string::npos) << name;
    }
}

TEST_F(EndToEnd, VoltsAndCountsAreTheOhmsTheyStandFor) {
    using ld = long double;
    struct circuit {
        ld bias, supply, ref, top, bottom, full;
    };
    auto ohms_at = [](ld celsius) { return 10000.0L * std::exp(3950.0L * (1 / (celsius + 273.15L) - 1 / 298.15L)); };
    auto pin_volts = [](const circuit& c, ld r) {
        ld load = c.top > 0 ? 1 / (1 / r + 1 / (c.top + c.bottom)) : r;
        ld node = c.supply * load / (c.bias + load);
        return c.top > 0 ? node * c.bottom / (c.top + c.bottom) : node;
    };
    auto table = [&](const char* header, const circuit& c, char what) {
        std::ostringstream out;
        out.precision(15);
        out << header << "\n";
        for (int celsius = -30; celsius <= 120; celsius += 10) {
            ld r = ohms_at(celsius), v = pin_volts(c, r);
            out << celsius << "," << (what == 'R' ? r : what == 'V' ? v : c.full * v / c.ref) << "\n";
        }
        return out.str();
    };
    const circuit board{2490, 5, 3.3L, 10000, 20000, 255}, stock{2490, 5, 5, 0, 0, 255}, ten_bits{2490, 5, 5, 0, 0, 1023},
        other_pull_up{1000, 5, 5, 0, 0, 255};
    const std::vector<std::string> board_options = {"--supply", "5", "--adc-ref", "3.3", "--divider", "10000,20000"};
    const struct {
        const char* what;
        std::string table;
        std::vector<std::string> options;  // besides the run's circuit
        const circuit* run_on;
    } cases[] = {
        {"counts on the board's own circuit", table("T(°C),counts", board, 'N'), {}, &board},
        {"volts on the board's own circuit", table("Temp (°C), U [V]", board, 'V'), {}, &board},
        {"millivolts", table("T(°C),voltage (mV)", board, 'V'), {}, &board},
        {"a 10-bit log", table("T(°C),adc_count", ten_bits, 'N'), {"--measured-on", "bits=10"}, &stock},
        {"a factory map on a 1k pull-up", table("T(°C),U[V]", other_pull_up, 'V'), {"--measured-on", "bias=1k"}, &stock},
        // Measured on another controller: what --measured-on does not name is
        // the stock board's (5 V, 5 V reference, nothing else wired), never this board's.
        {"a factory map read on another board", table("T(°C),U[V]", other_pull_up, 'V'),
         {"--measured-on", "bias=1k,series=none"}, &board},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = c.table;
        if (std::string(c.what) == "millivolts") {
            // The same volts written in mV: every value times 1000, exactly in decimal.
            std::istringstream in(table("T(°C),voltage (mV)", board, 'V'));
            std::ostringstream out;
            out.precision(15);
            std::string line;
            std::getline(in, line);
            out << line << "\n";
            for (int celsius = -30; celsius <= 120; celsius += 10) out << celsius << "," << pin_volts(board, ohms_at(celsius)) * 1000 << "\n";
            text = out.str();
        }
        write_file(work / "rows.csv", text);
        write_file(work / "ohms.csv", table("T(°C),R", *c.run_on, 'R'));
        std::vector<std::string> circuit_options = c.run_on == &board ? board_options : std::vector<std::string>{};
        std::vector<std::string> from_rows = {"--points", "rows.csv", "-c", "-i"}, from_ohms = {"--points", "ohms.csv", "-c", "-i"};
        from_rows.insert(from_rows.end(), c.options.begin(), c.options.end());
        from_rows.insert(from_rows.end(), circuit_options.begin(), circuit_options.end());
        from_ohms.insert(from_ohms.end(), circuit_options.begin(), circuit_options.end());
        outcome o = run(from_rows);
        ASSERT_EQ(o.status, 0) << o.err;
        std::string coolant = file("thermfactor.inc"), air = file("airdenfactor.inc");
        ASSERT_EQ(run(from_ohms).status, 0);
        EXPECT_EQ(db_lines(coolant), db_lines(file("thermfactor.inc")));
        EXPECT_EQ(db_lines(air), db_lines(file("airdenfactor.inc")));
        // The confirmation block shows each row in its own unit beside its ohms.
        EXPECT_NE(coolant.find(text.find("U") != std::string::npos || text.find("voltage") != std::string::npos
                                   ? ";         Volts    Resistance    Input Temp     Computed\n"
                                   : ";         Count    Resistance    Input Temp     Computed\n"),
                  std::string::npos);
    }
    // What no sensor on the circuit can give, and slips in the header or the options.
    const struct {
        std::string table;
        std::vector<std::string> args;
        std::string err;
    } refused[] = {
        {"T(°C),counts\n0,255\n40,100\n100,0\n60,50\n", {},
         "thermtab: rows.csv:2: count 255 cannot come from a sensor on this circuit (unplugged or shorted: 0 or full "
         "scale, or past what the circuit gives); 2 rows are so\n"},
        {"T(°C),U[V]\n0,3\n40,-1\n100,1\n", {}, "thermtab: rows.csv:3: voltage -1 is negative\n"},
        {"T(°C),counts (V)\n0,3\n40,2\n100,1\n", {}, "thermtab: rows.csv:1: the header names both volts and counts: \"T(°C),counts (V)\"\n"},
        {"T(°C),counts\n0,30\n40,20\n100,10\n", {"--measured-on", "bits=7.5"},
         "thermtab: --measured-on bits needs a whole number of bits from 1 to 32, not \"bits=7.5\"\n" + try_help},
        {"T(°C),counts\n0,30\n40,20\n100,10\n", {"--measured-on", "pullup=1k"},
         "thermtab: --measured-on: unknown key \"pullup\" (it knows bias, supply, adc-ref, divider-top, "
         "divider-bottom, parallel, series and bits)\n" + try_help},
        {"T(°C),R\n0,30000\n40,5000\n100,1000\n", {"--measured-on", "bias=1k"},
         "thermtab: --measured-on is the circuit volts or counts were measured on, and the table gives ohms\n" + try_help},
        {"T(°C),U[V]\n0,3\n40,2\n100,1\n", {"--measured-on", "bias=1k,bias=2k2"},
         "thermtab: --measured-on names bias twice, not \"bias=1k,bias=2k2\"\n" + try_help},
        {"T(°C),U[V]\n0,3\n40,2\n100,1\n", {"--measured-on", "bias=1k,"},
         "thermtab: --measured-on has an empty KEY=VALUE pair (a comma too many), not \"bias=1k,\"\n" + try_help},
        {"T(°C),U[V]\n0,3\n40,2\n100,1\n", {"--measured-on", "bias=none"},
         "thermtab: --measured-on bias needs a positive number of ohms, not \"bias=none\"\n" + try_help},
        {"T(°C),U[V]\n0,3\n40,2\n100,1\n", {"--measured-on", "divider-top=10k"},
         "thermtab: --measured-on needs both divider-top and divider-bottom, or neither\n" + try_help},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.table);
        write_file(work / "rows.csv", c.table);
        std::vector<std::string> args = {"--points", "rows.csv"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        outcome o = run(args);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.err, c.err);
    }    // Nothing was measured: --measured-on has nothing to describe.
    const std::string coolant = file("thermfactor.inc");
    for (std::vector<std::string> args : {std::vector<std::string>{"--measured-on", "bias=1k", "-c"},
                                          {"--beta", "3950,10000", "--measured-on", "bias=1k"}}) {
        outcome o = run(args);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.err, "thermtab: --measured-on is the circuit a --points table of volts or counts was measured on, "
                         "and none was given\n" + try_help);
        EXPECT_EQ(file("thermfactor.inc"), coolant);
    }
}

// The README's voltage map, measured on a 2.2 kOhm pull-up: the ohms its rows
// stand for are the same whatever this board has wired, a note names what
// this board has that the map is not read with, and the confirmation block
// names the circuit the rows were measured on.
// A sensor by its three published points, solved by hand in long double
// (1/T = A + B ln R + C ln^3 R through them, by Cramer's rule), and its
// resistance at a temperature by Newton's method.
TEST_F(EndToEnd, AMapIsReadOnTheCircuitItWasMeasuredOn) {
    fs::copy_file(fs::path(EXAMPLES_DIR) / "voltage-map-2k2-pullup.csv", work / "map.csv");
    auto block = [&] {
        std::string text = file("thermfactor.inc");
        return text.substr(text.find("; Rows measured on: "), text.find("; Largest") - text.find("; Rows measured on: "));
    };
    ASSERT_EQ(run({"--points", "map.csv", "--measured-on", "bias=2k2", "-c"}).status, 0);
    std::string plain = block();
    EXPECT_EQ(plain.substr(0, plain.find('\n') + 1),
              "; Rows measured on: bias 2200 ohm to 5 V, ADC reference 5 V, 8-bit converter (--measured-on; the stock "
              "board's for what it does not name)\n");
    outcome o = run({"--points", "map.csv", "--measured-on", "bias=2k2", "--series", "100", "-c"});
    ASSERT_EQ(o.status, 0);
    std::string with_series = block();
    EXPECT_EQ(with_series, plain);
    EXPECT_NE(o.err.find("thermtab: note: --measured-on: the rows are read as measured with series none (the stock "
                         "board's); this board has 100 ohm: give series= if they were measured on it\n"),
              std::string::npos)
        << o.err;
    // Without --measured-on the rows are this board's own.
    ASSERT_EQ(run({"--points", "map.csv", "-b", "2200", "-c"}).status, 0);
    EXPECT_NE(file("thermfactor.inc").find("; Rows measured on: bias 2200 ohm to 5 V, ADC reference 5 V, 8-bit converter "
                                           "(this board's own)\n"),
              std::string::npos);
}

// Sensors no curve describes: the table follows the rows. A linear sender's
// two published points give the line's bytes at every count (a monotone cubic
// through collinear points is the line); a silicon PTC table is monotone and
// passes the checks; rows that stop short of the engine's range are said to.
TEST_F(EndToEnd, TablesThatFollowTheRows) {
    write_file(work / "sender.csv", "T(°C),U[V]\n-39.8,0.812\n150,4.688\n");
    outcome o = run({"--points", "sender.csv", "--voltage-output", "-c", "-i"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    std::vector<int> coolant = db_bytes(file("thermfactor.inc"));
    ASSERT_EQ(coolant.size(), 256u);
    for (int n = 1; n <= 254; ++n) {
        long double volts = 5.0L * n / 255;
        long double v = std::min(std::max(volts, 0.812L), 4.688L);  // the end rows held beyond them
        long double celsius = -39.8L + (v - 0.812L) * (150 + 39.8L) / (4.688L - 0.812L);
        long double exact = celsius * 1.8L + 32 + 40;
        long double held = std::min(std::max(exact, 0.0L), 255.0L);
        int expected = static_cast<int>(held);
        bool integer = std::fabs(held - std::round(held)) < 1e-9L;
        if (integer)
            EXPECT_LE(std::abs(coolant[n] - expected), 1) << n;
        else
            EXPECT_EQ(coolant[n], expected) << n;
    }
    EXPECT_NE(file("thermfactor.inc").find("; For use with no bias resistor (voltage-output sender).\n"), std::string::npos);
    EXPECT_NE(file("thermfactor.inc").find(";         Volts    Input Temp     Computed\n;         0.812        -39.64       -39.64\n"),
              std::string::npos);

    // A silicon PTC (1000 ohm at 25 °C, R = 1000 (1 + 7.88e-3 d + 1.937e-5 d^2)).
    std::ostringstream ptc;
    ptc << "T(°C),R\n";
    for (int c = -40; c <= 150; c += 10) {
        double d = c - 25;
        ptc << c << "," << 1000 * (1 + 7.88e-3 * d + 1.937e-5 * d * d) << "\n";
    }
    write_file(work / "ptc.csv", ptc.str());
    o = run({"--points", "ptc.csv", "--interpolate", "-b2200", "-c", "-i", "--strict"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    coolant = db_bytes(file("thermfactor.inc"));
    for (int n = 2; n <= 254; ++n) EXPECT_GE(coolant[n], coolant[n - 1]) << n;  // rising with the count
    EXPECT_LT(coolant[1], coolant[254]);
    // GM's air table as published misses a fit by several °F: the note names --interpolate.
    write_file(work / "gm-air.csv", "T(°F),R\n210,185\n158,450\n104,1800\n68,3400\n32,7500\n-4,25000\n-40,100700\n");
    o = run({"--points", "gm-air.csv", "-c"});
    EXPECT_NE(o.err.find("thermtab: note: gm-air.csv: the fit misses its rows by up to "), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("; --interpolate makes the table follow the rows instead\n"), std::string::npos) << o.err;

    // Rows from 20 to 100 °C: the coolant range below 68 °F is held.
    write_file(work / "short.csv", "T(°C),R\n20,12500\n60,3000\n100,950\n");
    o = run({"--points", "short.csv", "--interpolate", "-c"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "thermtab: warning: the rows reach 68.00 °F to 212.00 °F; beyond them the table holds the end "
                     "row's temperature, so part of the coolant range, 32 to 212 °F, is held; rows that reach further "
                     "would fill it\n");

    const struct {
        std::vector<std::string> args;
        std::string err;
    } refused[] = {
        {{"--points", "sender.csv", "--voltage-output", "-b1000"},
         "thermtab: --voltage-output takes no -b: the sender drives its own voltage, read through --adc-ref and "
         "--divider only\n"},
        {{"--points", "ptc.csv", "--voltage-output"},
         "thermtab: --voltage-output needs a --points table of the sender's volts, its header naming them (as U[V])\n"},
        {{"--beta", "3950,10000", "--interpolate"},
         "thermtab: --interpolate needs rows to follow: --points, -t and -r, or --sensor\n"},
        {{"--points", "ptc.csv", "--interpolate", "--tolerance", "1,1"},
         "thermtab: --tolerance needs a sensor's curve, and --interpolate follows rows\n"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.args.back());
        o = run(c.args);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.err, c.err + try_help);
    }
}

// A warm-up datalog, simulated: 20,000 rows from -10 to 100 °C, the sensor
// (10 kOhm, B 3950) read through the stock divider 0.6 K off at random (lag
// and noise), the count rounded, one row logged while the sensor was
// unplugged. With --log the rows become one group a count at its median;
// the groups the log's ends cut short are left out, and the table's bytes
// over the logged range are the true sensor's within one.
TEST_F(EndToEnd, ADatalogGroupedByCount) {
    std::uint64_t state = 2026;
    auto uniform = [&] {  // splitmix64, in (0, 1)
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return (static_cast<double>((z ^ (z >> 31)) >> 11) + 0.5) * 0x1p-53;
    };
    std::ostringstream log;
    log << "T(°C),counts\n";
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        double t = -10.0 + 110.0 * i / (n - 1);
        double noise = 0.6 * std::sqrt(-2.0 * std::log(uniform())) * std::cos(6.283185307179586 * uniform());
        double r = 10000.0 * std::exp(3950.0 * (1.0 / (t + noise + 273.15) - 1.0 / 298.15));
        log << t << "," << std::lround(255.0 * r / (r + 2490.0)) << "\n";
        if (i == n / 2) log << t << ",0\n";  // unplugged for a moment
    }
    write_file(work / "log.csv", log.str());
    outcome o = run({"--points", "log.csv", "-c"});
    EXPECT_EQ(o.status, 2);  // without --log a row no sensor can give is refused
    o = run({"--points", "log.csv", "--log", "-c"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("thermtab: note: 1 row of log.csv no sensor on the circuit can give (0 or full scale: "
                         "unplugged or shorted during the log) left out\n"),
              std::string::npos);
    EXPECT_NE(o.err.find("thermtab: note: log.csv: 20000 rows in "), std::string::npos);
    EXPECT_NE(o.err.find(" groups the log's ends or a gap cut short left out (counts "), std::string::npos);
    std::string table = file("thermfactor.inc");
    EXPECT_NE(table.find(";         Count      Rows    Spread    Resistance    Input Temp     Computed\n"), std::string::npos);
    std::vector<int> logged = db_bytes(table);
    ASSERT_EQ(logged.size(), 256u);
    int compared = 0;
    for (int count = 1; count <= 254; ++count) {
        // The true sensor's byte at the count, worked by hand.
        double r = 2490.0 / (255.0 / count - 1.0);
        double fahrenheit = (1.0 / (1.0 / 298.15 + std::log(r / 10000.0) / 3950.0)) * 1.8 - 459.67;
        if (fahrenheit < 14.0 || fahrenheit > 212.0) continue;  // beyond the log
        int truth = static_cast<int>(std::min(std::max(fahrenheit, -40.0), 215.0) + 40.0);
        EXPECT_LE(std::abs(logged[count] - truth), 1) << "count " << count << ", " << fahrenheit << " °F";
        ++compared;
    }
    EXPECT_GT(compared, 150);
}

// A log's table is the curve fitted to its groups; the air range reaches
// -40 °F, the log -10 °C (14 °F): the counts in between are extrapolated,
// named, and under --strict nothing is written.
TEST_F(EndToEnd, CountsBeyondALogAreNamed) {
    std::ostringstream log;
    log << "T(°C),counts\n";
    for (int i = 0; i <= 4000; ++i) {
        double t = -10.0 + 110.0 * i / 4000.0;
        double r = 10000.0 * std::exp(3950.0 * (1.0 / (t + 273.15) - 1.0 / 298.15));
        log << t << "," << std::lround(255.0 * r / (r + 2490.0)) << "\n";
    }
    write_file(work / "log.csv", log.str());
    outcome o = run({"--points", "log.csv", "--log", "-i"});
    ASSERT_EQ(o.status, 0) << o.err;
    std::size_t at = o.err.find("thermtab: warning: the log's rows reach ");
    ASSERT_NE(at, std::string::npos) << o.err;
    std::string warning = o.err.substr(at, o.err.find('\n', at) - at);
    EXPECT_NE(warning.find(" (colder than "), std::string::npos) << warning;
    EXPECT_NE(warning.find("extrapolated, so part of the air range, -40 to 150 °F, was never logged"), std::string::npos)
        << warning;
    // The colder counts named run up to the count of -40 °F, by hand 255 R / (R + 2490) with R = R(-40 °C).
    double cold = 10000.0 * std::exp(3950.0 * (1.0 / 233.15 - 1.0 / 298.15));
    int count_at_minus_40 = static_cast<int>(255.0 * cold / (cold + 2490.0));
    EXPECT_NE(warning.find(" to " + std::to_string(count_at_minus_40) + " (colder than "), std::string::npos) << warning;
    fs::remove(work / "airdenfactor.inc");
    o = run({"--points", "log.csv", "--log", "-i", "--strict"});
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(files(), (names{"log.csv"}));
}

// --tolerance and --suggest-bias on the command line: refusals, and what
// they leave of the tables.

}  // namespace

using namespace e2e;


// ---- Slips of units, wiring and rows ----------------------------------------------

// The published EPCOS table with each resistance written as `write` puts it.
std::string epcos_written(const std::function<std::string(const std::string&)>& write, const std::string& header) {
    std::istringstream in(read_file(fs::path(EXAMPLES_DIR) / "ntc-10k-epcos-b57330v2103.csv"));
    std::string text = header, line;
    while (std::getline(in, line)) {
        if (line.empty() || !(std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-')) continue;
        std::size_t comma = line.find(',');
        text += line.substr(0, comma) + "\t" + write(line.substr(comma + 1)) + "\n";
    }
    return text;
}

// "190030" with the decimal point moved `places` to the left: 3 gives the
// kilohms "190.03", 4 the ratio to 10 kOhm "19.003".
std::string shifted(const std::string& ohms, std::size_t places) {
    std::string digits = std::string(std::max(places + 1, ohms.size()) - ohms.size(), '0') + ohms;
    std::string text = digits.substr(0, digits.size() - places) + "." + digits.substr(digits.size() - places);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}
std::string as_kilohms(const std::string& ohms) { return shifted(ohms, 3); }

TEST_F(EndToEnd, ResistancesInAnyUnitGiveTheBytesOfOhms) {
    write_file(work / "ohms.csv", epcos_written([](const std::string& r) { return r; }, "T(°C)\tR(ohm)\n"));
    ASSERT_EQ(run({"--points", "ohms.csv", "-c", "-i", "--strict"}).status, 0);
    // The tables from their label on: the comments list the rows as read.
    auto table_of = [](const std::string& text) { return text.substr(text.find("FACTOR:\n") - 5); };
    const std::string coolant = table_of(file("thermfactor.inc")), air = table_of(file("airdenfactor.inc"));
    const struct {
        const char* name;
        std::string table;
        std::vector<std::string> args;
    } cases[] = {
        {"kOhm header", epcos_written(as_kilohms, "T[°C]\tR[kOhm]\n"), {}},
        {"kΩ header", epcos_written(as_kilohms, "T (°C), R (kΩ)\n"), {}},
        {"suffix in every cell", epcos_written([](const std::string& r) { return as_kilohms(r) + "k"; }, "T(°C)\tR\n"), {}},
        {"unit apart from the number",
         epcos_written([](const std::string& r) { return as_kilohms(r) + " kΩ"; }, "T(°C)\tR\n"), {}},
        {"ratios to R25", epcos_written([](const std::string& r) { return shifted(r, 4); }, "T(°C)\tR/R25\n"),
         {"--r25", "10k"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(work / "points.csv", c.table);
        std::vector<std::string> args = {"--points", "points.csv", "-c", "-i", "--strict"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        outcome o = run(args);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(table_of(file("thermfactor.inc")), coolant);
        EXPECT_EQ(table_of(file("airdenfactor.inc")), air);
    }
}

// A 10 kOhm, B = 3950 K sensor's resistance at `celsius`, from the beta
// formula worked here: R25 exp(B (1/T - 1/298.15)).
std::string beta_ohms(double celsius) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", 10000.0 * std::exp(3950.0 * (1.0 / (celsius + 273.15) - 1.0 / 298.15)));
    return text;
}

// Each slip gives, with --strict, a refusal (2) or a finding (3), and
// nothing is written; the words that must be said are in `said`.
TEST_F(EndToEnd, SlipsNeverBecomeAFlashedTable) {
    std::string epcos = read_file(fs::path(EXAMPLES_DIR) / "ntc-10k-epcos-b57330v2103.csv");
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    // A loose table: twelve rows -40..150 °C, each 0.5 K off by turns, and
    // the coldest (line 2) typed 5 K too warm.
    std::string loose = "T(°C),R\n";
    for (int i = 0; i < 12; ++i) {
        double t = -40.0 + 190.0 * i / 11.0;
        loose += std::to_string(t + (i == 0 ? 5.0 : i % 2 ? 0.5 : -0.5)) + "," + beta_ohms(t) + "\n";
    }
    const struct {
        const char* name;
        std::string table;  // points.csv
        std::vector<std::string> args;
        int status;
        std::vector<std::string> said;
    } cases[] = {
        // 1: kilohms under a header that names no unit read as ohms.
        {"kilohms read as ohms", epcos_written(as_kilohms, "T(°C),R\n"), {"--points", "points.csv"}, 3,
         {"the coolant range, 32 to 212 °F, falls on ", "the air range, -40 to 150 °F, falls on "}},
        {"a unit thermtab does not know", "T(°C),R(mOhm)\n0,6000\n70,450\n100,190\n", {"--points", "points.csv"}, 2,
         {"points.csv:1: the header names a resistance unit thermtab does not know, \"mOhm\""}},
        {"a prefix ohms are not written with", "T(°C),R\n0,6000\n70,450m\n100,190\n", {"--points", "points.csv"}, 2,
         {"points.csv:3: \"450m\": ohms take k or M as a prefix, not m"}},
        {"a suffix under a kΩ header", "T(°C),R[kOhm]\n0,6\n70,450R\n100,0.19\n", {"--points", "points.csv"}, 2,
         {"points.csv:3: \"450R\" has a unit of its own, but the header gives the resistances in kΩ"}},
        // 3: a normalised table needs R25.
        {"ratios without R25", "T(°C),RT/R25\n0,0.6\n70,0.045\n100,0.019\n", {"--points", "points.csv"}, 2,
         {"points.csv:1: the header gives the resistances as ratios to R25"}},
        {"R25 without ratios", "", {"--r25", "10k"}, 2, {"--r25 scales a --points table of R/R25 ratios"}},
        // 4: a bias in kilohms. R at count n is 2.2 n / (255 - n): under
        // 600 ohm (GM's 60 °C and more) at every count.
        {"bias in kilohms", "", {"--sensor", "gm", "-b2.2"}, 3, {"the coolant range, 32 to 212 °F, falls on "}},
        // 5: no count 1..254 can come from these circuits.
        {"a gigaohm in series", "", {"--series", "1e9"}, 2, {"no count from 1 to 254 can come from this circuit"}},
        {"a divider to ground", "", {"--divider", "10,1"}, 2, {"no count from 1 to 254 can come from this circuit"}},
        {"one ohm across the sensor", "", {"--parallel", "1"}, 2, {"no count from 1 to 254 can come from this circuit"}},
        // 6: 5 V into a 3.3 V converter: full scale at 2490 x 3.3 / 1.7 =
        // 4834 ohm, which GM's sensor has at about 13 °C (56 °F).
        {"5 V pull-up into 3.3 V", "", {"--sensor", "gm", "--supply", "5", "--adc-ref", "3.3"}, 3,
         {"warning: colder than 56.", " the sensor reads count 255, a sensor failure to the firmware"}},
        // 7 and 8: two rows wrong, or two exchanged: each is named.
        {"two mistyped rows", replaced(replaced(epcos, "\n30,", "\n45,"), "\n60,", "\n75,"), {"--points", "points.csv"}, 3,
         {"points.csv:18: the row 113.00 °F, 8311 ohm is ", "points.csv:24: the row 167.00 °F, 3019 ohm is "}},
        {"first and last exchanged", replaced(replaced(epcos, "-40,190030", "-40,531"), "125,531", "125,190030"),
         {"--points", "points.csv"}, 3,
         {"points.csv:4: the row -40.00 °F, 531 ohm is ", "points.csv:37: the row 257.00 °F, 190030 ohm is "}},
        // 9: GM's air table with 158 °F typed 194 °F on line 3: the table is
        // too loose to tell that row from line 2.
        {"a loose table's typo", "T(°F),R\n210,185\n194,450\n104,1800\n68,3400\n32,7500\n-4,25000\n-40,100700\n",
         {"--points", "points.csv"}, 3, {"line 2 (2.44 °F without it) or line 3 (6.71 °F)"}},
        // 10: a 5 K typo in a table loose by 0.5 K.
        {"a typo among loose rows", loose, {"--points", "points.csv"}, 3, {"points.csv:2: the row "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : fs::directory_iterator(work)) fs::remove_all(e.path());
        write_file(work / "thermfactor.inc", old_coolant);
        if (!c.table.empty()) write_file(work / "points.csv", c.table);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--strict", "-c", "-i"});
        outcome o = run(args);
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_EQ(o.out, "");
        for (const std::string& words : c.said) EXPECT_NE(o.err.find(words), std::string::npos) << words << "\n" << o.err;
        EXPECT_EQ(file("thermfactor.inc"), old_coolant);
        names left = {"thermfactor.inc"};
        if (!c.table.empty()) left.insert("points.csv");
        EXPECT_EQ(files(), left);
    }
}

// 11: a 220 ohm series and a 4700 ohm parallel resistor on a 1000 ohm bias:
// the sensor branch needs 1000 n / (255 - n) > 220, so n >= 46, and less
// than 220 + 4700, so n <= 211.
TEST_F(EndToEnd, CountsACircuitCannotProduceAreNamedByRange) {
    outcome o = run({"--parallel", "4700", "--series", "220", "-b", "1000", "-c"});
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.err.find("thermtab: note: 88 counts (1–45 and 212–254) cannot come from this circuit"), std::string::npos)
        << o.err;
}

// What thermtab knows and ships stays silent: every preset at the usual
// biases, the published tables and the built-in sensor, on both tables.
TEST_F(EndToEnd, KnownSensorsRaiseNoSlip) {
    std::vector<std::vector<std::string>> runs = {{}};
    for (const char* preset : {"gm", "bosch-2k5", "bmw", "ford", "mazda", "chrysler", "hella-ntc", "10k-b4050"})
        for (const char* bias : {"-b1000", "-b2490", "-b10000"}) runs.push_back({"--sensor", preset, bias});
    for (const char* name : {"ntc-10k-epcos-b57330v2103.csv", "ntc-10k-murata-ncp15xh103.csv"}) {
        fs::copy_file(fs::path(EXAMPLES_DIR) / name, work / name, fs::copy_options::overwrite_existing);
        runs.push_back({"--points", name});
    }
    runs.push_back({"--points", "-"});  // GM's air table as published
    for (std::vector<std::string> args : runs) {
        SCOPED_TRACE(::testing::PrintToString(args));
        args.insert(args.end(), {"--strict", "-c", "-i"});
        outcome o = run(args, with([](run_options& r) {
                            r.stdin_text = "T(°F),R\n210,185\n158,450\n104,1800\n68,3400\n32,7500\n-4,25000\n-40,100700\n";
                        }));
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(warnings_in(o.err), 0) << o.err;
    }
}
