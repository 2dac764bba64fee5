// The page installed with the program (thermtab.html): where it is, found
// from the program's own place, for --page and --open-page.
#pragma once

#include <string>
#include <vector>

namespace thermtab {

// The places the page may be, in the order they are tried: beside the
// program (the Windows zip), in ../share/thermtab/ from it (any install
// prefix), and where the build was configured to install it.
std::vector<std::string> page_places();

// The first of those that can be read; empty when none can.
std::string installed_page();

}  // namespace thermtab
