// The text of --identify: which sensor and which circuit explain the rows
// that were measured, in comment lines that start with '#' and rows of plain
// columns a script can read.
#pragma once

#include <string>

#include "request/request.h"

namespace thermtab {

std::string identify_report(const request& r);

}  // namespace thermtab
