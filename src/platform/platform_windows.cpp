// The platform face on Windows: wide file names, CR LF written by hand, moves
// written through, and temporaries removed on the signals Windows raises.
#include <windows.h>  // before the other Windows headers, which need its types

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/platform.h"
#include "platform/platform_temporaries.h"

namespace thermtab::platform {

namespace {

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
    int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring result(n > 0 ? static_cast<std::size_t>(n) : 1, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, result.data(), n);
    result.resize(result.size() - 1);
    return result;
}

}  // namespace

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
    text.reserve(size + size / 16);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') text += '\r';
        text += data[i];
    }
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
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

// MoveFileExW with MOVEFILE_WRITE_THROUGH returns once the move is on disk.
int sync_directory(const std::string&) { return 0; }

// Creating the temporary is what tells; nothing is judged before it.
int check_creatable(const std::string&) { return 0; }

// No directory is synced here: one is as good as another.
bool same_directory(const std::string&, const std::string&) { return true; }

// No links are followed here: the two tables' names are always two entries.
bool same_entry(const std::string& a, const std::string& b) { return a == b; }

std::FILE* open_for_reading(const std::string& name) { return _wfopen(wide(name).c_str(), L"rb"); }

bool is_terminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

long file_size(std::FILE* stream) {
    struct _stat64 st;
    if (_fstat64(_fileno(stream), &st) != 0 || !(st.st_mode & _S_IFREG)) return -1;
    return static_cast<long>(st.st_size);
}

std::FILE* open_regular_for_reading(const std::string& name, int& error) {
    std::FILE* stream = open_for_reading(name);
    error = stream ? 0 : errno;
    if (stream && file_size(stream) < 0) {
        std::fclose(stream);
        error = not_regular_file;
        return nullptr;
    }
    return stream;
}

const char* written_line_end() { return "\r\n"; }

bool write_message(std::FILE* stream, std::string_view text) {
    // A console shows UTF-16 as the characters they are, whatever its code
    // page; a file or a pipe gets the UTF-8 bytes, as on every system.
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD console_mode = 0;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &console_mode)) {
        std::fflush(stream);
        std::wstring characters = wide(std::string(text));
        DWORD written = 0;
        return WriteConsoleW(handle, characters.data(), static_cast<DWORD>(characters.size()), &written, nullptr) &&
               written == characters.size();
    }
    bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    return std::fflush(stream) == 0 && written;
}

void open_standard_descriptors() {}

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    int count = 0;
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


std::string executable_path() {
    std::wstring path(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0 || n >= path.size()) return std::string();
    path.resize(n);
    int size = WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 1, '\0');
    if (size > 0) WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, text.data(), size, nullptr, nullptr);
    text.resize(text.size() - 1);
    return text;
}

int open_in_browser(const std::string& path) {
    // ShellExecute returns a value above 32 when it succeeded.
    HINSTANCE done = ShellExecuteW(nullptr, L"open", wide(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(done) > 32 ? 0 : EIO;
}

// ---- Temporaries removed on a signal ---------------------------------------

namespace {

const int cleanup_signals[] = {SIGINT, SIGTERM, SIGBREAK, SIGABRT};

extern "C" void remove_temporaries_and_die(int sig) {
    for (tracked_temporary& t : temporaries) {
        if (!t.in_use) continue;
        _close(t.fd);  // an open file cannot be removed here
        _unlink(t.path);
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

void install_cleanup_handlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int sig : cleanup_signals)
        if (std::signal(sig, remove_temporaries_and_die) == SIG_IGN) std::signal(sig, SIG_IGN);
}

// Windows has no signal mask; its handlers run on a thread of their own.
signals_held::signals_held() {}
signals_held::~signals_held() {}

}  // namespace thermtab::platform
