#include "report/report.h"
#include "settings/file_system.h"

int main(int argc, char** argv) {
    // Before any file is created: a closed standard descriptor must not be
    // taken by a table's temporary file.
    thermtab::file_system::open_standard_descriptors();
    thermtab::run_settings settings;
    return thermtab::write_report(argc, argv, settings);
}
