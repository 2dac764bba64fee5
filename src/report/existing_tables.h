// The report texts of --read and --check: tables that already exist, read
// back (what their bytes stand for, and coefficients that give them again)
// and compared with what the settings give, the gate a firmware build runs.
// They read the files; what they say is a value the outputs write.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "request/request.h"
#include "sensor/interpolation.h"
#include "sensor/thermistor.h"
#include "table/table_numbers.h"

namespace thermtab {

// --check found a byte that differs, or a table that is missing or is no table.

// What --read or --check says: the console's text, the messages for the
// error stream (each without the program's name), and the exit status.
struct existing_report {
    std::string console;
    std::vector<std::string> messages;
    int status = 0;
};

// Reads the files of --read: their bytes' intervals and coefficients that
// give every byte, for the console. Status 0; 4 when no coefficients give
// every byte; 2 when a file is no include file, or the bias or circuit reads
// no byte; 1 when a file cannot be read.
existing_report read_back_tables(const request& r, std::span<const table_file> existing);

// Compares the files of -c and -i with the tables that `c` and `curve` give.
// Status 0 when every byte is the same, 4 when any differs or a file is
// missing or no table, 1 when a file cannot be read.
existing_report check_tables(const request& r, std::span<const table_file> existing, const coefficients& c,
                             const table_curve& curve, const interpolation* rows = nullptr);

}  // namespace thermtab
