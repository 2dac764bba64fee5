// The platform face in the browser (wasm32-wasi): files are memory, named as
// on a disk, so a table is still written whole to a temporary and then
// renamed into place; there are no signals, modes or links.
#include <cerrno>
#include <cstdio>
#include <map>

#include "platform/memory_files.h"
#include "platform/platform.h"
#include "platform/platform_temporaries.h"

namespace thermtab::platform {

namespace {

// An open temporary: the name it was created under.
std::map<int, std::string> open_files;
int next_fd = 100;

}  // namespace

std::map<std::string, std::string>& memory_files() {
    static std::map<std::string, std::string> files;
    return files;
}

int find_target(const std::string& name, std::string& target, target_info& info) {
    target = name;
    info = {};
    info.exists = memory_files().count(name) != 0;
    return 0;
}

int create_exclusive(const std::string& path, int& fd) {
    if (memory_files().count(path) != 0) return EEXIST;
    memory_files()[path];
    fd = next_fd++;
    open_files[fd] = path;
    return 0;
}

int write_all(int fd, const char* data, std::size_t size) {
    auto open = open_files.find(fd);
    if (open == open_files.end()) return EBADF;
    memory_files()[open->second].append(data, size);
    return 0;
}

int copy_permissions(int, const target_info&) { return 0; }

int flush_to_disk(int) { return 0; }

int close_file(int fd) { return open_files.erase(fd) == 1 ? 0 : EBADF; }

int replace_file(const std::string& from, const std::string& to) {
    auto file = memory_files().find(from);
    if (file == memory_files().end()) return ENOENT;
    std::string text = std::move(file->second);
    memory_files().erase(file);
    memory_files()[to] = std::move(text);
    return 0;
}

int remove_file(const std::string& path) { return memory_files().erase(path) == 1 ? 0 : ENOENT; }

int sync_directory(const std::string&) { return 0; }

int check_creatable(const std::string&) { return 0; }

bool same_directory(const std::string&, const std::string&) { return true; }

bool same_entry(const std::string& a, const std::string& b) { return a == b; }

bool is_terminal(std::FILE*) { return false; }  // the page has no terminal

long file_size(std::FILE*) { return -1; }

std::FILE* open_for_reading(const std::string& name) {
    auto file = memory_files().find(name);
    if (file == memory_files().end()) {
        errno = ENOENT;
        return nullptr;
    }
    if (!file->second.empty()) return fmemopen(file->second.data(), file->second.size(), "rb");
    // fmemopen takes no empty buffer: one byte, read past already.
    static char nothing[1];
    std::FILE* empty = fmemopen(nothing, 1, "rb");
    if (empty) std::fseek(empty, 0, SEEK_END);
    return empty;
}

// Every file here is memory, and regular.
std::FILE* open_regular_for_reading(const std::string& name, int& error) {
    std::FILE* stream = open_for_reading(name);
    error = stream ? 0 : errno;
    return stream;
}

const char* written_line_end() { return "\n"; }

bool write_message(std::FILE* stream, std::string_view text) {
    bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    return std::fflush(stream) == 0 && written;
}

void open_standard_descriptors() {}

std::vector<std::string> utf8_arguments(int argc, char** argv) { return {argv, argv + argc}; }

std::string executable_path() { return std::string(); }

int open_in_browser(const std::string&) { return ENOSYS; }

// No signals reach a page: nothing to install, nothing to hold.
void install_cleanup_handlers() {}
signals_held::signals_held() {}
signals_held::~signals_held() {}

}  // namespace thermtab::platform
