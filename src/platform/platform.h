// Everything that differs between POSIX and Windows, behind one face: the
// file calls behind an include file's life, removal of temporaries on signals,
// the standard descriptors, the arguments' encoding and the messages' text.
// Each system has its own source file (platform_posix.cpp,
// platform_windows.cpp); the build picks one. The file calls return 0 or an
// errno value; nothing here reports or decides.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace thermtab::platform {

// Returned instead of an errno value for something that exists but is not a
// regular file (a device, a FIFO): a table is never renamed over one.
inline constexpr int not_regular_file = -1;

// The reason for a failure, as a user reads it.
std::string failure_text(int error);

// What a table replaces: whether a file is there, and its permissions.
struct target_info {
    bool exists = false;
    unsigned mode = 0;  // permission bits, 07777
    unsigned owner = 0, group = 0;
};

// Follows `name` through its symbolic links to the file a write through it
// would reach (a dangling link gives the path it points to; ELOOP after too
// many links), and checks that a table may be written there: nothing is
// there yet, or a regular file that may be written. Windows follows no links.
int find_target(const std::string& name, std::string& target, target_info& info);

// Creates `path` exclusively (never an existing file, never through a link),
// for writing in the host's text mode, with the usual 0666 & ~umask.
int create_exclusive(const std::string& path, int& fd);

// Writes all `size` bytes with as few calls as the system allows.
int write_all(int fd, const char* data, std::size_t size);

// Gives the file the permissions of the one it replaces: its mode, and its
// group where the user may give it (root: owner and group). Windows: nothing
// to do.
int copy_permissions(int fd, const target_info& replaced);

// Makes what was written to `fd` durable on disk.
int flush_to_disk(int fd);

int close_file(int fd);

// Moves `from` over `to`, replacing any file there, in one step.
int replace_file(const std::string& from, const std::string& to);

int remove_file(const std::string& path);

// Whether a file may be created beside `target` (as create_exclusive would
// create the temporary there), judged without creating anything: 0 or why not.
int check_creatable(const std::string& target);

// Whether two targets lie in one directory, so that one sync of it makes
// both renames durable.
bool same_directory(const std::string& a, const std::string& b);

// Makes the renames into the directory that holds `target` durable, as the
// table's own flush made its bytes durable. Windows: the move was written
// through already.
int sync_directory(const std::string& target);

// Whether two targets (as find_target gives them) are one directory entry,
// however differently their paths are spelled: two tables written there
// would leave only the second.
bool same_entry(const std::string& a, const std::string& b);

// The size of the regular file open as `stream`, or -1 for anything else
// (a pipe, a terminal).
long file_size(std::FILE* stream);

// Whether `stream` is a terminal a person reads (not a pipe or a file).
bool is_terminal(std::FILE* stream);

// Opens a file to read, by its UTF-8 name; errno says why not.
std::FILE* open_for_reading(const std::string& name);

// Opens a regular file to read, as a table must be; anything else (a FIFO,
// a device, a directory) is refused at once, without waiting on it. `error`
// is 0, an errno value or not_regular_file.
std::FILE* open_regular_for_reading(const std::string& name, int& error);

// How the lines of a table this platform writes end: "\r\n" on Windows,
// else "\n".
const char* written_line_end();

// Writes a message (UTF-8) to `stream` and flushes it; where the stream is a
// Windows console, as the characters the console shows. False on failure.
bool write_message(std::FILE* stream, std::string_view text);

// Opens /dev/null on any of descriptors 0, 1 and 2 that is closed, so that no
// file the run creates can take their place. Descriptors 1 and 2 get it
// read-only, so a write to them still fails and is reported.
void open_standard_descriptors();

// The program's arguments as UTF-8, as POSIX systems hand them over; on
// Windows they are read as UTF-16 and converted, so that a label gives the
// same bytes as on Linux whatever the ANSI code page.
std::vector<std::string> utf8_arguments(int argc, char** argv);

// The running program's own file, as UTF-8; empty where the system cannot
// tell (the browser).
std::string executable_path();

// Opens `path` (a page) in the desktop's browser: xdg-open on POSIX systems,
// the shell's "open" on Windows. 0, or the error that stopped it.
int open_in_browser(const std::string& path);

}  // namespace thermtab::platform

namespace thermtab::platform {

// ---- Temporaries removed on a signal ---------------------------------------
// While a temporary is tracked, every signal that would end the process and
// can be caught (Windows: SIGINT, SIGTERM, SIGBREAK, SIGABRT) removes it
// before the process dies of the same signal. Only signals at their default
// are taken over: one ignored or handled when the program started stays so.

// Holds those signals back for its lifetime, so that creating or renaming a
// temporary and tracking it happen as one step. Nothing on Windows.
class signals_held {
public:
    signals_held();
    ~signals_held();
    signals_held(const signals_held&) = delete;
    signals_held& operator=(const signals_held&) = delete;
};

// Tracks `path` (open as `fd`) for removal; returns its slot, or -1 when no
// slot is free or the path is too long to keep.
int track_temporary(const std::string& path, int fd);
void untrack_temporary(int slot);

}  // namespace thermtab::platform
