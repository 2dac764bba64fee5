#include "outputs/include_file.h"

#include <cerrno>
#include <cstdint>
#include <random>

#include "platform/platform.h"

namespace thermtab {

namespace fsys = platform;

namespace {

// ".thermfactor.inc.XXXXXXXX" in the target's directory, so the rename stays
// on one file system; eight base-36 letters from 64 random bits.
std::string temporary_name(const std::string& target, std::random_device& random) {
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::size_t slash = target.find_last_of("/\\");
    std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    std::string name = target.substr(0, base) + "." + target.substr(base) + ".";
    std::uint64_t bits = (std::uint64_t{random()} << 32) ^ random();
    for (int i = 0; i < 8; ++i, bits /= 36) name += alphabet[bits % 36];
    return name;
}

// Closes and removes the temporary, and stops tracking it.
int remove_temporary(include_file& file) {
    int error = 0;
    {
        fsys::signals_held held;
        if (file.fd >= 0) fsys::close_file(file.fd);
        file.fd = -1;
        error = fsys::remove_file(file.temp_name);
        fsys::untrack_temporary(file.slot);
    }
    file.slot = -1;
    file.temp_name.clear();
    return error;
}

}  // namespace

include_file::~include_file() {
    if (fd >= 0) remove_temporary(*this);
}

int begin_include_file(include_file& file) {
    // A file that may not be written is refused now, rather than silently
    // replaced by the rename at the end.
    if (int error = fsys::find_target(file.name, file.target, file.replaced)) return error;
    std::random_device random;
    int error = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = temporary_name(file.target, random);
        fsys::signals_held held;
        error = fsys::create_exclusive(temp, file.fd);
        if (error == EEXIST) continue;  // somebody else's: never touched
        if (error != 0) return error;
        file.temp_name = temp;
        file.slot = fsys::track_temporary(temp, file.fd);
        if (file.slot < 0) {
            remove_temporary(file);
            return ENAMETOOLONG;
        }
        return 0;
    }
    return error;
}

commit_result commit_include_file(include_file& file, const text_buffer& text) {
    commit_result result;
    if (file.fd < 0) return result;
    result.error = fsys::write_all(file.fd, text.data(), text.size());
    if (result.error == 0) result.error = fsys::copy_permissions(file.fd, file.replaced);
    if (result.error == 0) result.error = fsys::flush_to_disk(file.fd);
    if (result.error == 0) {
        result.error = fsys::close_file(file.fd);
        file.fd = -1;
        // Untracked only after the rename: a signal in between removes a
        // name that no longer exists, which is harmless.
        if (result.error == 0) result.error = fsys::replace_file(file.temp_name, file.target);
        if (result.error == 0) {
            fsys::untrack_temporary(file.slot);
            file.slot = -1;
            file.temp_name.clear();
            return result;  // in place; its name is on disk after the directory's sync
        }
    }
    result.cleanup_error = remove_temporary(file);
    return result;
}

int discard_include_file(include_file& file) {
    if (file.fd < 0) return 0;
    return remove_temporary(file);
}

}  // namespace thermtab
