// The platform face on POSIX systems: links followed, modes kept, renames
// made durable, and temporaries removed by every signal that would end the
// process.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include "platform/platform.h"
#include "platform/platform_temporaries.h"

extern char** environ;  // what xdg-open is started with: the run's own environment

namespace thermtab::platform {

int find_target(const std::string& name, std::string& target, target_info& info) {
    std::string path = name;
    for (int hops = 0; hops <= 40; ++hops) {  // the kernel's own limit
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) return errno;
            target = path;  // a new file, or where a dangling link points
            info = {};
            return 0;
        }
        if (S_ISLNK(st.st_mode)) {
            std::string link(static_cast<std::size_t>(st.st_size) + 1, '\0');
            ssize_t n = readlink(path.c_str(), link.data(), link.size());
            if (n < 0) return errno;
            if (static_cast<std::size_t>(n) == link.size()) continue;  // grew meanwhile: read it again
            link.resize(static_cast<std::size_t>(n));
            // A relative link is relative to the directory that holds it.
            std::size_t slash = path.rfind('/');
            path = (link[0] == '/' || slash == std::string::npos) ? link : path.substr(0, slash + 1) + link;
            continue;
        }
        if (S_ISDIR(st.st_mode)) return EISDIR;
        if (!S_ISREG(st.st_mode)) return not_regular_file;
        // Refused now, as opening it for writing would be.
        if (access(path.c_str(), W_OK) != 0) return errno;
        target = path;
        info = {true, static_cast<unsigned>(st.st_mode & 07777), st.st_uid, st.st_gid};
        return 0;
    }
    return ELOOP;
}

int create_exclusive(const std::string& path, int& fd) {
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    return fd < 0 ? errno : 0;
}

int write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

int copy_permissions(int fd, const target_info& replaced) {
    if (!replaced.exists) return 0;
    // Owner and group first: changing them clears the set-id bits that
    // fchmod then restores.
    if (geteuid() == 0) {
        if (fchown(fd, replaced.owner, replaced.group) != 0) return errno;
    } else {
        // A member of the table's group keeps it for the group; anybody else
        // may not give it away, which is no failure of the run.
        struct stat st;
        if (fstat(fd, &st) == 0 && st.st_gid != replaced.group) (void)!fchown(fd, static_cast<uid_t>(-1), replaced.group);
    }
    if (fchmod(fd, replaced.mode) != 0) return errno;
    return 0;
}

int flush_to_disk(int fd) { return fsync(fd) != 0 ? errno : 0; }

int close_file(int fd) { return close(fd) != 0 ? errno : 0; }

int replace_file(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) != 0 ? errno : 0;
}

int remove_file(const std::string& path) { return unlink(path.c_str()) != 0 ? errno : 0; }

namespace {

// The directory part of a path ("." for none) and the name in it.
std::pair<std::string, std::string> split_path(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

int sync_directory(const std::string& target) {
    int fd = open(split_path(target).first.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = fsync(fd) != 0 ? errno : 0;
    close(fd);
    // Some file systems cannot sync a directory and say so: nothing to do there.
    return error == EINVAL ? 0 : error;
}

int check_creatable(const std::string& target) {
    // The effective ids decide, as they do for the create itself.
    std::string dir = split_path(target).first;
    return faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

bool same_directory(const std::string& a, const std::string& b) {
    std::string dir_a = split_path(a).first, dir_b = split_path(b).first;
    struct stat st_a, st_b;
    if (stat(dir_a.c_str(), &st_a) != 0 || stat(dir_b.c_str(), &st_b) != 0) return dir_a == dir_b;
    return st_a.st_dev == st_b.st_dev && st_a.st_ino == st_b.st_ino;
}

bool same_entry(const std::string& a, const std::string& b) {
    auto [dir_a, name_a] = split_path(a);
    auto [dir_b, name_b] = split_path(b);
    if (name_a != name_b) return false;
    struct stat st_a, st_b;
    if (stat(dir_a.c_str(), &st_a) != 0 || stat(dir_b.c_str(), &st_b) != 0) return dir_a == dir_b;
    return st_a.st_dev == st_b.st_dev && st_a.st_ino == st_b.st_ino;
}

std::FILE* open_for_reading(const std::string& name) { return std::fopen(name.c_str(), "rb"); }

std::FILE* open_regular_for_reading(const std::string& name, int& error) {
    // Non-blocking, so that opening a FIFO with no writer does not wait for one.
    int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    struct stat st;
    error = fstat(fd, &st) != 0 ? errno : !S_ISREG(st.st_mode) ? not_regular_file : 0;
    int flags = error == 0 ? fcntl(fd, F_GETFL) : 0;
    if (error == 0 && (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)) error = errno;
    std::FILE* stream = error == 0 ? fdopen(fd, "rb") : nullptr;
    if (!stream) {
        if (error == 0) error = errno;
        close(fd);
    }
    return stream;
}

const char* written_line_end() { return "\n"; }

bool is_terminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

long file_size(std::FILE* stream) {
    struct stat st;
    if (fstat(fileno(stream), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long>(st.st_size);
}

bool write_message(std::FILE* stream, std::string_view text) {
    bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    return std::fflush(stream) == 0 && written;
}

std::vector<std::string> utf8_arguments(int argc, char** argv) { return {argv, argv + argc}; }

void open_standard_descriptors() {
    // One poll tells which of the three are closed: those come back POLLNVAL.
    struct pollfd standard[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    if (poll(standard, 3, 0) < 0) return;
    for (int fd = 0; fd <= 2; ++fd) {
        if (!(standard[fd].revents & POLLNVAL)) continue;
        // The lowest free descriptor is this one; opened the "wrong" way so
        // that using it fails as the closed one would have.
        int opened = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (opened >= 0 && opened != fd) close(opened);
    }
}


// ---- Temporaries removed on a signal ---------------------------------------

namespace {

// Every signal whose default action ends the process and that can be caught;
// the real-time signals are added when the handlers are installed.
const int terminating_signals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2,
    SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

sigset_t cleanup_set;  // all of them, real-time ones included

// Only async-signal-safe calls: unlink, sigaction, sigprocmask, raise.
extern "C" void remove_temporaries_and_die(int sig) {
    for (tracked_temporary& t : temporaries)
        if (t.in_use) unlink(t.path);
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(sig, &fallback, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

void for_each_cleanup_signal(void (*act)(int)) {
    for (int sig : terminating_signals) act(sig);
#ifdef SIGRTMIN
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) act(sig);
#endif
}

void build_cleanup_set() {
    static bool built = false;
    if (built) return;
    built = true;
    sigemptyset(&cleanup_set);
    for_each_cleanup_signal([](int sig) { sigaddset(&cleanup_set, sig); });
}

int holds = 0;  // nested signals_held: only the outermost blocks and restores
sigset_t mask_before_hold;

}  // namespace

void install_cleanup_handlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    build_cleanup_set();
    for_each_cleanup_signal([](int sig) {
        struct sigaction action = {}, old = {};
        action.sa_handler = remove_temporaries_and_die;
        action.sa_mask = cleanup_set;
        // Only a signal left at its default is taken over: one ignored stays
        // ignored, and one a host process handles (a fuzzer's alarm) stays its.
        if (sigaction(sig, &action, &old) == 0 && (old.sa_flags & SA_SIGINFO || old.sa_handler != SIG_DFL))
            sigaction(sig, &old, nullptr);
    });
}

signals_held::signals_held() {
    if (holds++ > 0) return;
    build_cleanup_set();
    sigprocmask(SIG_BLOCK, &cleanup_set, &mask_before_hold);
}

signals_held::~signals_held() {
    if (--holds > 0) return;
    sigprocmask(SIG_SETMASK, &mask_before_hold, nullptr);
}

std::string executable_path() {
    // Linux names it here; elsewhere the program is found by the page's
    // installed path alone.
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    return n > 0 && static_cast<std::size_t>(n) < sizeof buffer ? std::string(buffer, static_cast<std::size_t>(n))
                                                                 : std::string();
}

int open_in_browser(const std::string& path) {
    // No shell: the path is an argument, whatever it holds.
    char program[] = "xdg-open";
    std::string argument = path;
    char* argv[] = {program, argument.data(), nullptr};
    pid_t child = 0;
    int error = posix_spawnp(&child, program, nullptr, nullptr, argv, environ);
    if (error != 0) return error;
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return errno;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : ECHILD;
}

}  // namespace thermtab::platform
