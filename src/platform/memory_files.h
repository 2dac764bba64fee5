// The files of a run in the browser, where there is no disk: the page puts
// a maker's table or an existing include file here before a run and takes
// the tables out after it. Only the WebAssembly build has them.
#pragma once

#include <map>
#include <string>

namespace thermtab::platform {

// By name, as the run gives it ("thermfactor.inc", "points.csv").
std::map<std::string, std::string>& memory_files();

}  // namespace thermtab::platform
