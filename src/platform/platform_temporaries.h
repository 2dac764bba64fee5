// The temporaries a signal must remove, shared by the platform files: the
// table of them is common, the handler that removes them is each system's.
#pragma once

#include <csignal>
#include <cstddef>

namespace thermtab::platform {

inline constexpr int temporary_slots = 2;  // one per include file
inline constexpr std::size_t temporary_path_room = 4096;

struct tracked_temporary {
    char path[temporary_path_room];
    int fd;
    volatile std::sig_atomic_t in_use;
};

extern tracked_temporary temporaries[temporary_slots];

// Installs the handlers that remove the temporaries; once, on first use.
void install_cleanup_handlers();

}  // namespace thermtab::platform
