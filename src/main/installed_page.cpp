/*
 * Lists the places the page may be, taken from the running program's folder and from the
 * configured path, and returns the first one that opens as a regular file.
 */
#include "main/installed_page.h"

#include <cstdio>

#include "platform/platform.h"
#include "request/version.h"

namespace thermtab {

std::vector<std::string> page_places() {
    std::vector<std::string> places;
    std::string program = platform::executable_path();
    std::size_t slash = program.find_last_of("/\\");
    if (slash != std::string::npos) {
        std::string folder = program.substr(0, slash + 1);
        places.push_back(folder + "thermtab.html");
        // From PREFIX/bin, PREFIX/share without a ".." in what is printed.
        bool in_bin = folder.size() >= 4 && folder.compare(folder.size() - 4, 3, "bin") == 0 &&
                      (folder.size() == 4 || folder[folder.size() - 5] == '/' || folder[folder.size() - 5] == '\\');
        // For "/usr/local/bin/" the last four characters are "bin/" and the one before is '/', so
        // the path becomes "/usr/local/share/thermtab/thermtab.html".
        places.push_back((in_bin ? folder.substr(0, folder.size() - 4) : folder + "../") + "share/thermtab/thermtab.html");
    }
    if (*configured_page != '\0') places.push_back(configured_page);
    return places;
}

std::string installed_page() {
    for (const std::string& place : page_places()) {
        int error = 0;
        // The file is opened only to prove it can be read, then closed at once.
        if (std::FILE* page = platform::open_regular_for_reading(place, error)) {
            std::fclose(page);
            return place;
        }
    }
    return std::string();
}

}  // namespace thermtab
