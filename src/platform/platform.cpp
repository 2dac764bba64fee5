// What every system shares behind the platform face: the reason text of an
// errno value and the table of temporaries a signal removes.
#include "platform/platform.h"

#include <cstring>

#include "platform/platform_temporaries.h"

namespace thermtab::platform {

std::string failure_text(int error) {
    if (error == not_regular_file) return "Not a regular file";
    return std::strerror(error);
}

tracked_temporary temporaries[temporary_slots];

int track_temporary(const std::string& path, int fd) {
    if (path.size() >= temporary_path_room) return -1;
    install_cleanup_handlers();
    for (int i = 0; i < temporary_slots; ++i) {
        if (temporaries[i].in_use) continue;
        std::memcpy(temporaries[i].path, path.c_str(), path.size() + 1);
        temporaries[i].fd = fd;
        temporaries[i].in_use = 1;
        return i;
    }
    return -1;
}

void untrack_temporary(int slot) {
    if (slot >= 0 && slot < temporary_slots) temporaries[slot].in_use = 0;
}

}  // namespace thermtab::platform
