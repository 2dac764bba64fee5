// A fresh temporary directory that is the current one for a test's lifetime,
// so that in-process runs which create include files never write where the
// test binary was started.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace thermtab::testing {

class scratch_directory {
public:
    scratch_directory() : previous_(std::filesystem::current_path()) {
        std::filesystem::path base = std::filesystem::temp_directory_path();
        for (unsigned n = 0;; ++n) {
            path_ = base / ("thermtab-test-" + std::to_string(n) + "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
            if (std::filesystem::create_directory(path_)) break;
        }
        std::filesystem::current_path(path_);
    }
    ~scratch_directory() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    scratch_directory(const scratch_directory&) = delete;
    scratch_directory& operator=(const scratch_directory&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path previous_, path_;
};

}  // namespace thermtab::testing
