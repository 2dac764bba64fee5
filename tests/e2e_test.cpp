// Runs the built binary in a fresh temporary directory and checks everything
// it leaves: standard output, standard error, exit status and files.
#include <gtest/gtest.h>

#include <array>
#include <iomanip>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "usage_text.h"

namespace fs = std::filesystem;

namespace {

using thermtab::testing::help_screen;
using thermtab::testing::usage_screen;
using thermtab::testing::usage_with_error;

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string golden(const char* name) { return read_file(fs::path(GOLDEN_DIR) / name); }

// The DB lines of an include file without their comments, one a count.
std::vector<std::string> db_rows(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("\tDB\t", 0) == 0) rows.push_back(line.substr(0, line.find(';')));
    return rows;
}

// The same, one text: two tables with the same bytes have the same.
std::string db_lines(const std::string& text) {
    std::string lines;
    for (const std::string& row : db_rows(text)) lines += row + "\n";
    return lines;
}

// The bytes of an include file written in decimal ("DB 123T"), one a count.
std::vector<int> db_bytes(const std::string& text) {
    std::vector<int> bytes;
    for (const std::string& row : db_rows(text)) bytes.push_back(std::stoi(row.substr(4)));
    return bytes;
}

struct outcome {
    int status = -1;
    std::string out;
    std::string err;
};

struct run_options {
    std::string stdout_path;    // instead of capturing, e.g. /dev/full
    rlim_t file_size_limit = 0;  // bytes; 0 for none
    bool default_sigxfsz = false;  // with the limit: die of SIGXFSZ rather than see EFBIG
    bool close_stdout = false;  // started with descriptor 1 closed (>&-)
    bool close_stderr = false;  // started with descriptor 2 closed (2>&-)
    bool broken_pipe = false;   // standard output is a pipe nobody reads any more
    // Standard output is a one-page pipe that is never read: once the run has
    // filled it (and so waits in the middle of writing), it gets this signal.
    int signal_when_blocked = 0;
    std::vector<std::string> prefix;  // a command that runs thermtab, such as strace
    std::string stdin_text;           // what standard input holds (else it is empty)
};

// A run_options with some fields set.
run_options with(const std::function<void(run_options&)>& set) {
    run_options o;
    set(o);
    return o;
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/thermtab-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        work = dir / "work";
        fs::create_directory(work);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs thermtab, invoked as "thermtab", in `work`.
    outcome run(std::vector<std::string> args, const run_options& opt = {}) {
        fs::path out_path = opt.stdout_path.empty() ? dir / "stdout" : fs::path(opt.stdout_path);
        fs::path err_path = dir / "stderr";
        write_file(dir / "stdin", opt.stdin_text);
        int pipe_ends[2] = {-1, -1};
        bool use_pipe = opt.broken_pipe || opt.signal_when_blocked != 0;
        if (use_pipe) {
            if (pipe(pipe_ends) != 0) return {};
            fcntl(pipe_ends[1], F_SETPIPE_SZ, 4096);
        }
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(work.c_str()) != 0) _exit(127);
            int out = use_pipe ? pipe_ends[1] : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int in = open((dir / "stdin").c_str(), O_RDONLY);
            if (out < 0 || err < 0 || in < 0) _exit(127);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            if (use_pipe) close(pipe_ends[0]);
            if (opt.close_stdout) close(1);
            if (opt.close_stderr) close(2);
            rlimit no_core{0, 0};  // signals that dump core must leave nothing in `work`
            setrlimit(RLIMIT_CORE, &no_core);
            if (opt.file_size_limit) {
                // Ignored, the write fails with EFBIG instead.
                signal(SIGXFSZ, opt.default_sigxfsz ? SIG_DFL : SIG_IGN);
                rlimit limit{opt.file_size_limit, opt.file_size_limit};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            std::vector<std::string> words = opt.prefix;
            words.push_back(opt.prefix.empty() ? "thermtab" : THERMTAB_BINARY);
            words.insert(words.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (std::string& w : words) argv.push_back(w.data());
            argv.push_back(nullptr);
            if (opt.prefix.empty()) {
                execv(THERMTAB_BINARY, argv.data());
            } else {
                setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // LeakSanitizer cannot run under ptrace
                execvp(argv[0], argv.data());
            }
            _exit(127);
        }
        if (use_pipe) {
            close(pipe_ends[1]);
            if (opt.broken_pipe) close(pipe_ends[0]);
        }
        if (opt.signal_when_blocked != 0) {
            // A full pipe means the run is waiting inside its write: nothing
            // it does can race the signal. Bounded, should it never fill.
            for (int waited = 0; waited < 10000; ++waited) {
                int queued = 0;
                ioctl(pipe_ends[0], FIONREAD, &queued);
                siginfo_t ended = {};
                waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT);
                if (queued >= 4096 || ended.si_pid != 0) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            kill(pid, opt.signal_when_blocked);
        }
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        if (opt.signal_when_blocked != 0) close(pipe_ends[0]);
        outcome o;
        o.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
        if (opt.stdout_path.empty() && !use_pipe) o.out = read_file(out_path);
        o.err = read_file(err_path);
        return o;
    }

    // The names in `work`, or in a directory below it.
    std::set<std::string> files(const fs::path& below = {}) {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(work / below)) names.insert(e.path().filename().string());
        return names;
    }
    std::string file(const char* name) { return read_file(work / name); }

    fs::path dir, work;
};

using names = std::set<std::string>;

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
        {{"-c", "-r1,2"}, 2, usage_with_error("Wrong number of resistance values (should be 3)", "1,2")},
        {{"-c", "-c"}, 2, usage_with_error("CTS file already opened.", "-c")},
        {{"-i", "-c", "-i"}, 2, usage_with_error("IAT file already opened.", "-i")},
        {{"-c", "-bfoo"}, 2, usage_with_error("Invalid bias resistor value.", "foo")},
        {{"-c", "-x"}, 2, usage_screen},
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

// Old tables in place before each fault case; a case may change the scene.
const std::string old_coolant = "old coolant table\n";
const std::string old_air = "old air table\n";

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

const std::string nothing_written = "thermtab: --strict: nothing was written\n";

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
        {{"-c", "--frobnicate"}, usage_with_error("Unknown option.", "--frobnicate")},
        {{"-c", "--strict=yes"}, usage_with_error("Option takes no value.", "--strict=yes")},
        {{"-c", "--"}, usage_screen},  // as any unknown letter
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

// What follows a refused long option, as GNU tools end such a message.
const std::string try_help = "Try 'thermtab --help' for more.\n";

int warnings_in(const std::string& err) {
    int count = 0;
    for (std::size_t at = 0; (at = err.find(": warning: ", at)) != std::string::npos; ++at) ++count;
    return count;
}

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
         usage_with_error("Invalid beta sensor (should be BETA,R0[,T0], all positive).", "1e999,10000")},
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
        {"columns the other way round", "resistance,temperature_c\n6000,0\n450,70\n190,100\n",
         {"--points", "points.csv"}, 2,
         "thermtab: points.csv:1: the header puts the resistance first; the columns must be temperature, then "
         "resistance: \"resistance,temperature_c\"\n"},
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
    EXPECT_EQ(o.out.substr(0, 4), "gm  ");
    EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 8);  // every line of sensors.csv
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

// ---- Tables that already exist: --check and --read ----------------------------

TEST_F(EndToEnd, CheckComparesTheTablesAndWritesNothing) {
    const std::vector<std::string> example = {"--check", "-t0,70,100", "-r6000,450,190", "-C", "-c", "-i"};
    write_file(work / "thermfactor.inc", golden("example_thermfactor.inc"));
    write_file(work / "airdenfactor.inc", golden("example_airdenfactor.inc"));
    outcome o = run(example);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(files(), (names{"airdenfactor.inc", "thermfactor.inc"}));

    // Another program name in the first line: comments only, still the same bytes.
    std::string renamed = golden("example_thermfactor.inc");
    renamed.replace(2, 8, "./thermtab");
    write_file(work / "thermfactor.inc", renamed);
    o = run(example);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "thermtab: thermfactor.inc: the same bytes; comments differ from line 1\n");

    // One byte edited by hand: count 128 of the usage example is 109 (69.5 °F);
    // 110 stands for 70 <= T < 71 °F, whatever the line's comment says.
    std::string edited = golden("example_thermfactor.inc");
    std::size_t at = edited.find("\tDB\t109T\t; 128 -  69.5\n");
    ASSERT_NE(at, std::string::npos);
    edited.replace(at, 9, "\tDB\t110T");
    write_file(work / "thermfactor.inc", edited);
    o = run(example);
    EXPECT_EQ(o.status, 4);
    const std::string differs = "thermtab: thermfactor.inc: 1 byte differs; the first at count 128: 110 (70.00 <= T "
                                "< 71.00 °F) in the file, 109 (69.";
    EXPECT_EQ(o.err.substr(0, differs.size()), differs);
    EXPECT_EQ(file("thermfactor.inc"), edited);  // nothing written

    fs::remove(work / "airdenfactor.inc");
    o = run(example);
    EXPECT_EQ(o.status, 4);
    EXPECT_NE(o.err.find("thermtab: airdenfactor.inc: missing\n"), std::string::npos);
    EXPECT_EQ(files(), names{"thermfactor.inc"});

    o = run({"--check", "-t0,70,100"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "thermtab: --check needs -c, -i or both: the tables to compare\n" + try_help);
}

// A directory no table may be written into can still be checked.
TEST_F(EndToEnd, CheckNeedsNoWritableDirectory) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to switch users";
    write_file(work / "thermfactor.inc", golden("builtin_thermfactor.inc"));
    chmod(work.c_str(), 0555);
    chmod(dir.c_str(), 0755);
    run_options opt;
    opt.prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    outcome o = run({"-c", "--check"}, opt);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, std::string(THERMTAB_BINARY) + ": thermfactor.inc: the same bytes; comments differ from line 1\n");
    chmod(work.c_str(), 0755);
}

// The command line and every input it names are read whole before anything
// is created: while --points waits on a FIFO, no temporary of -c or -i
// exists yet. The shell's open of the FIFO for writing returns once thermtab
// has opened it for reading, so the listing is taken while thermtab waits.
TEST_F(EndToEnd, NothingIsCreatedWhileTheInputsAreRead) {
    ASSERT_EQ(mkfifo((work / "in.csv").c_str(), 0644), 0);
    std::string script = "cd '" + work.string() + "' && { '" THERMTAB_BINARY "' -c -i --points in.csv -C & "
                         "exec 3>in.csv; ls -A > ../listing.txt; printf '0,6000\\n70,450\\n100,190\\n' >&3; "
                         "exec 3>&-; wait $!; }";
    ASSERT_EQ(std::system(("bash -c \"" + script + "\"").c_str()), 0);
    EXPECT_EQ(read_file(dir / "listing.txt"), "in.csv\n");
    EXPECT_EQ(files(), (names{"airdenfactor.inc", "in.csv", "thermfactor.inc"}));
    // The rest of the usage example's table: only the first line names the program.
    std::string table = file("thermfactor.inc"), golden_table = golden("example_thermfactor.inc");
    EXPECT_EQ(table.substr(table.find('\n')), golden_table.substr(golden_table.find('\n')));
}

// Volts and ADC counts in --points, from a known sensor through circuits
// worked forward here (the divider chain loads the sensor's node, the pin
// sees the chain's share): each table gives the DB lines of the ohms its
// rows stand for.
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
         "thermtab: --suggest-bias needs LOW,HIGH, each with its unit (C, F or K) as in -40C,120C, not \"-40,130\"\n" + try_help},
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
TEST_F(EndToEnd, ReadAndCheckSayExactlyWhatDiffers) {
    auto edit = [&](const char* name, const std::string& from, const std::string& to) {
        std::string text = file(name);
        std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        write_file(work / name, text.replace(at, from.size(), to));
    };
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(work);
        fs::create_directory(work);
        c.prepare();
        // Named "thermtab" still, and ended should it wait on a FIFO after all.
        outcome o = run(c.args, with([](run_options& opt) {
            opt.prefix = {"timeout", "20", "bash", "-c", "exec -a thermtab \"$0\" \"$@\""};
        }));
        EXPECT_EQ(o.status, c.status);
        if (c.err.size() >= 3 && c.err.substr(c.err.size() - 3) == "...")
            EXPECT_EQ(o.err.substr(0, c.err.size() - 3), c.err.substr(0, c.err.size() - 3));
        else
            EXPECT_EQ(o.err, c.err);
    }
}

// A CR LF copy of a table, or one with mixed line ends, is the same table:
// the check says so and passes.
TEST_F(EndToEnd, CheckSaysLineEndsDifferAndPasses) {
    std::string table = golden("example_thermfactor.inc"), crlf, mixed;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i] == '\n') crlf += '\r';
        if (table[i] == '\n' && i < 200) mixed += '\r';
        crlf += table[i];
        mixed += table[i];
    }
    const std::vector<std::string> example = {"--check", "-t0,70,100", "-r6000,450,190", "-C", "-c"};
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
    std::istringstream words(o.out.substr(at + given.size()));
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    fs::create_directory(work / "again");
    fs::rename(work / "airdenfactor.inc", work / "original.inc");
    ASSERT_EQ(run(args).status, 0);
    std::vector<std::string> again = db_rows(file("airdenfactor.inc")), original = db_rows(table);
    ASSERT_EQ(again.size(), 256u);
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
    EXPECT_EQ(args.front(), "-b2490");
    EXPECT_EQ(args.back(), "-i");
    fs::create_directory(work / "again");
    for (const char* name : {"thermfactor.inc", "airdenfactor.inc"}) fs::rename(work / name, work / "again" / name);
    o = run(args);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(db_lines(file("thermfactor.inc")), db_lines(golden("example_thermfactor.inc")));
    EXPECT_EQ(db_lines(file("airdenfactor.inc")), db_lines(golden("example_airdenfactor.inc")));

    // A byte no curve gives.
    std::string edited = golden("example_thermfactor.inc");
    edited.replace(edited.find("\tDB\t109T\t; 128"), 9, "\tDB\t150T");
    write_file(work / "edited.inc", edited);
    o = run({"--read", "edited.inc"});
    EXPECT_EQ(o.status, 4);
    EXPECT_EQ(o.err, "thermtab: no Steinhart-Hart coefficients give every byte; the byte at count 128 is the one the "
                     "others disagree with\n");
    write_file(work / "bad.inc", "THERMFACTOR:\n\tDW\t1\n");
    o = run({"--read", "bad.inc"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "thermtab: bad.inc:2: expected a DB line: \"DW\t1\"\n");
    o = run({"--read", "nosuch.inc"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "thermtab: cannot read nosuch.inc: No such file or directory\n");
    o = run({"--read", "edited.inc", "-c"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "thermtab: --read takes no -c or -i: it writes no table and reads the sensor from the file\n" +
                         try_help);
}

}  // namespace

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
