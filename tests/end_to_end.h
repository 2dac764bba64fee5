// What every end-to-end test shares: the built binary run in a fresh
// temporary directory, and everything it leaves (standard output, standard
// error, exit status and files) read back. Each test file holds one action's
// tests: writing tables, the tables that exist, advice, identifying.
#pragma once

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
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "usage_text.h"

namespace fs = std::filesystem;

namespace e2e {

using thermtab::testing::help_screen;
using thermtab::testing::usage_screen;
using thermtab::testing::usage_with_error;
using thermtab::testing::closed;
using thermtab::testing::r_wanted;
using thermtab::testing::b_wanted;

inline std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_file(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

inline std::string golden(const char* name) { return read_file(fs::path(GOLDEN_DIR) / name); }

// The DB lines of an include file without their comments, one a count.
inline std::vector<std::string> db_rows(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("\tDB\t", 0) == 0) rows.push_back(line.substr(0, line.find(';')));
    return rows;
}

// The same, one text: two tables with the same bytes have the same.
inline std::string db_lines(const std::string& text) {
    std::string lines;
    for (const std::string& row : db_rows(text)) lines += row + "\n";
    return lines;
}

// The bytes of an include file written in decimal ("DB 123T"), one a count.
inline std::vector<int> db_bytes(const std::string& text) {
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
inline run_options with(const std::function<void(run_options&)>& set) {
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

// Old tables in place before each fault case; a case may change the scene.
inline const std::string old_coolant = "old coolant table\n";
inline const std::string old_air = "old air table\n";

inline const std::string nothing_written = "thermtab: --strict: nothing was written\n";

// What follows a refused long option, as GNU tools end such a message.
inline const std::string try_help = "Try 'thermtab --help' for more.\n";

inline int warnings_in(const std::string& err) {
    int count = 0;
    for (std::size_t at = 0; (at = err.find(": warning: ", at)) != std::string::npos; ++at) ++count;
    return count;
}

}  // namespace e2e
