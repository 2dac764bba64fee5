/*
 * Wraps the platform calls the output files need: resolving a name to the file to be replaced,
 * creating a temporary exclusively, writing it whole, copying the old owner and mode, flushing,
 * renaming over the target and removing. Errors come back as errno values, with zero for success
 * and not_regular_file as a code of its own. Temporary paths sit in fixed static slots so that a
 * signal handler can unlink them before the process dies from that signal. signals_held blocks
 * those signals while it lives, nesting by a counter. On Windows, names are turned into wide text
 * and arguments are rebuilt as UTF-8.
 */
#include "settings/platform.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#ifdef _WIN32
#include <windows.h>  // before the other Windows headers, which need its types

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace thermtab::platform {

std::string failure_text(int error) {
    // not_regular_file has its own text; any other value is taken as an errno for strerror.
    if (error == not_regular_file) return "Not a regular file";
    return std::strerror(error);
}

#ifndef _WIN32

// Links are followed by hand so that the file later renamed into place replaces the file a link
// points to, not the link. A missing final path counts as success with info left empty.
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
            // st_size is the length of the link text; one spare byte lets a read that fills the
            // buffer reveal that the link grew after lstat.
            std::string link(static_cast<std::size_t>(st.st_size) + 1, '\0');
            ssize_t n = readlink(path.c_str(), link.data(), link.size());
            if (n < 0) return errno;
            // The path is unchanged, so the next hop calls lstat again and sizes the buffer
            // afresh; the retry still counts as a hop.
            if (static_cast<std::size_t>(n) == link.size()) continue;  // grew meanwhile: read it again
            link.resize(static_cast<std::size_t>(n));
            // A relative link is relative to the directory that holds it.
            std::size_t slash = path.rfind('/');
            // For example, path a/b/ln with text c gives a/b/c, text /x gives /x, and a link named
            // ln in the current directory gives c.
            path = (link[0] == '/' || slash == std::string::npos) ? link : path.substr(0, slash + 1) + link;
            continue;
        }
        if (S_ISDIR(st.st_mode)) return EISDIR;
        if (!S_ISREG(st.st_mode)) return not_regular_file;
        // Refused now, as opening it for writing would be.
        if (access(path.c_str(), W_OK) != 0) return errno;
        target = path;
        // The mode is masked with 07777, which keeps the permission, set-id and sticky bits;
        // these, with owner and group, are what copy_permissions hands to the new file.
        info = {true, static_cast<unsigned>(st.st_mode & 07777), st.st_uid, st.st_gid};
        return 0;
    }
    return ELOOP;
}

int create_exclusive(const std::string& path, int& fd) {
    // O_EXCL makes the call fail with EEXIST when the name already exists, so an existing file is
    // never opened; the umask narrows 0666.
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    return fd < 0 ? errno : 0;
}

int write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        // An interrupted write is retried, a short write advances and loops, and a zero return,
        // which would loop forever, becomes EIO.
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
    // Owner first: changing it clears the set-id bits that fchmod then restores.
    if (geteuid() == 0 && fchown(fd, replaced.owner, replaced.group) != 0) return errno;
    if (fchmod(fd, replaced.mode) != 0) return errno;
    return 0;
}

int flush_to_disk(int fd) { return fsync(fd) != 0 ? errno : 0; }

int close_file(int fd) { return close(fd) != 0 ? errno : 0; }

int replace_file(const std::string& from, const std::string& to) {
    // On POSIX, rename replaces an existing target in one step, so readers see either the old file
    // or the new one.
    return std::rename(from.c_str(), to.c_str()) != 0 ? errno : 0;
}

int remove_file(const std::string& path) { return unlink(path.c_str()) != 0 ? errno : 0; }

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
        // Because 0, 1 and 2 are reopened in that order, open returns fd itself; any other
        // descriptor it returns is closed again.
        if (opened >= 0 && opened != fd) close(opened);
    }
}

#else  // Windows

namespace {

// Maps the Win32 codes MoveFileExW can leave into errno values that failure_text can describe;
// every other code becomes EIO.
int errno_of(DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_WRITE_PROTECT: return EROFS;
    default: return EIO;
    }
}

std::wstring wide(const std::string& text) {
    // The first call asks for the length including the terminator. A failed conversion leaves only
    // the terminator, which resize drops, giving empty text.
    int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring result(n > 0 ? static_cast<std::size_t>(n) : 1, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, result.data(), n);
    result.resize(result.size() - 1);
    return result;
}

}  // namespace

// No links are followed here and owner and mode are not recorded; a missing file is success with
// info left empty.
int find_target(const std::string& name, std::string& target, target_info& info) {
    target = name;
    info = {};
    struct _stat64 st;
    if (_wstat64(wide(name).c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (st.st_mode & _S_IFDIR) return EISDIR;
    if (!(st.st_mode & _S_IFREG)) return not_regular_file;
    if (_waccess(wide(name).c_str(), 2) != 0) return errno;  // 2: may be written
    info.exists = true;
    return 0;
}

int create_exclusive(const std::string& path, int& fd) {
    // _O_EXCL is honoured by every C runtime, unlike fopen's "x".
    fd = _wopen(wide(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    return fd < 0 ? errno : 0;
}

int write_all(int fd, const char* data, std::size_t size) {
    // Text mode by hand: every line ends CR LF, and the file is still written
    // in one piece.
    std::string text;
    // The reserve allows for one extra CR per 16 bytes; the string grows past it when needed. For
    // example, "a\nb" becomes "a\r\nb".
    text.reserve(size + size / 16);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') text += '\r';
        text += data[i];
    }
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        // _write takes an unsigned count, so the text goes out in pieces of at most 2^30 bytes.
        unsigned chunk = left > (1u << 30) ? (1u << 30) : static_cast<unsigned>(left);
        int n = _write(fd, p, chunk);
        if (n < 0) return errno;
        if (n == 0) return EIO;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return 0;
}

int copy_permissions(int, const target_info&) { return 0; }

int flush_to_disk(int fd) { return _commit(fd) != 0 ? errno : 0; }

int close_file(int fd) { return _close(fd) != 0 ? errno : 0; }

int replace_file(const std::string& from, const std::string& to) {
    // rename() will not replace an existing file on Windows.
    if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    return errno_of(GetLastError());
}

int remove_file(const std::string& path) { return _wunlink(wide(path).c_str()) != 0 ? errno : 0; }

void open_standard_descriptors() {}

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    int count = 0;
    // Taken from the wide command line so that arguments keep characters outside the narrow code
    // page; if that fails, argv is used as given.
    LPWSTR* wide_args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide_args) return {argv, argv + argc};
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) {
        int n = WideCharToMultiByte(CP_UTF8, 0, wide_args[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(n > 0 ? static_cast<std::size_t>(n) : 1, '\0');
        if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide_args[i], -1, arg.data(), n, nullptr, nullptr);
        arg.resize(arg.size() - 1);
        args.push_back(std::move(arg));
    }
    LocalFree(wide_args);
    return args;
}

#endif

// ---- Temporaries removed on a signal ---------------------------------------

namespace {

constexpr int temporary_slots = 2;  // one per include file
constexpr std::size_t temporary_path_room = 4096;
// Static storage lets the handler work without copying or allocating; a path must fit in 4096
// bytes with its terminator.
char temporary_path[temporary_slots][temporary_path_room];
int temporary_fd[temporary_slots];
// Each flag is set from normal code and read by the handler; a slot's path and fd are used only
// while its flag is on.
volatile std::sig_atomic_t temporary_in_use[temporary_slots];

#ifdef _WIN32
const int cleanup_signals[] = {SIGINT, SIGTERM};
#else
const int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};
#endif

// Only async-signal-safe calls: unlink, signal, sigprocmask, raise.
extern "C" void remove_temporaries_and_die(int sig) {
    // Every tracked temporary is removed first, then the default action is restored, the signal
    // unblocked and raised again, so the process ends as that signal would have ended it.
    for (int i = 0; i < temporary_slots; ++i) {
        if (!temporary_in_use[i]) continue;
#ifdef _WIN32
        _close(temporary_fd[i]);  // an open file cannot be removed there
        _unlink(temporary_path[i]);
#else
        unlink(temporary_path[i]);
#endif
    }
    std::signal(sig, SIG_DFL);
#ifndef _WIN32
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    // The signal is blocked while its own handler runs, so it must be unblocked for raise to take
    // effect at once.
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
#endif
    std::raise(sig);
}

void install_cleanup_handlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int sig : cleanup_signals) {
#ifdef _WIN32
        if (std::signal(sig, remove_temporaries_and_die) == SIG_IGN) std::signal(sig, SIG_IGN);
#else
        struct sigaction action = {}, old = {};
        action.sa_handler = remove_temporaries_and_die;
        sigemptyset(&action.sa_mask);
        // All cleanup signals are blocked while the handler runs, so a second one cannot interrupt
        // the unlinking.
        for (int other : cleanup_signals) sigaddset(&action.sa_mask, other);
        // If the earlier action was SIG_IGN, it is put back, so a signal that was ignored at
        // startup stays ignored.
        if (sigaction(sig, &action, &old) == 0 && old.sa_handler == SIG_IGN) sigaction(sig, &old, nullptr);
#endif
    }
}

int holds = 0;  // nested signals_held: only the outermost blocks and restores
#ifndef _WIN32
sigset_t mask_before_hold;
#endif

}  // namespace

signals_held::signals_held() {
    // Only the outermost hold saves the mask and blocks; nested holds only count.
    if (holds++ > 0) return;
#ifndef _WIN32
    sigset_t set;
    sigemptyset(&set);
    for (int sig : cleanup_signals) sigaddset(&set, sig);
    // The earlier mask is saved so that the destructor restores it exactly, and a signal blocked
    // elsewhere stays blocked.
    sigprocmask(SIG_BLOCK, &set, &mask_before_hold);
#endif
}

signals_held::~signals_held() {
    // The saved mask returns only when the count drops to zero; a blocked signal that arrived
    // meanwhile is delivered then.
    if (--holds > 0) return;
#ifndef _WIN32
    sigprocmask(SIG_SETMASK, &mask_before_hold, nullptr);
#endif
}

int track_temporary(const std::string& path, int fd) {
    // Returns -1 when the path would not fit with its terminator, or when both slots are taken;
    // that temporary is then not removed on a signal.
    if (path.size() >= temporary_path_room) return -1;
    install_cleanup_handlers();
    for (int i = 0; i < temporary_slots; ++i) {
        if (temporary_in_use[i]) continue;
        std::memcpy(temporary_path[i], path.c_str(), path.size() + 1);
        temporary_fd[i] = fd;
        // Set last, after the path and fd are stored.
        temporary_in_use[i] = 1;
        return i;
    }
    return -1;
}

void untrack_temporary(int slot) {
    // Out-of-range slots, including the -1 that track_temporary can return, are ignored.
    if (slot >= 0 && slot < temporary_slots) temporary_in_use[slot] = 0;
}

}  // namespace thermtab::platform
