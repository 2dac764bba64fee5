#include <string>
#include <vector>

#include "main/write_report.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    // Before any file is created: a closed standard descriptor must not be
    // taken by a table's temporary file.
    thermtab::platform::open_standard_descriptors();
    std::vector<std::string> args = thermtab::platform::utf8_arguments(argc, argv);
    std::vector<const char*> arg_pointers;
    for (const std::string& a : args) arg_pointers.push_back(a.c_str());
    arg_pointers.push_back(nullptr);
    return thermtab::write_report(static_cast<int>(args.size()), arg_pointers.data());
}
