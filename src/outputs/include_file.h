// An include file's life. A table is collected in memory, written in one piece
// to a temporary file beside its target, flushed to disk and renamed over the
// target: it is replaced whole or not at all, and a failed, rejected or
// interrupted run leaves the old table as it was and no temporary behind.
#pragma once

#include <string>

#include "number_text/number_text.h"
#include "platform/platform.h"

namespace thermtab {

struct include_file {
    explicit include_file(const char* final_name) : name(final_name) {}
    ~include_file();
    include_file(const include_file&) = delete;
    include_file& operator=(const include_file&) = delete;

    const char* name;         // as the user knows it, "thermfactor.inc"
    std::string target;       // where it lands: `name` with its links followed
    platform::target_info replaced;  // what is there now
    std::string temp_name;    // created beside `target` when the table is about to be written
    int fd = -1;              // open on `temp_name`
    int slot = -1;            // its place among the temporaries removed on a signal
};

// Finds where `file` lands, checks that a table may be written there and
// creates the temporary. Returns 0 or the error (an errno value, or
// platform::not_regular_file).
int begin_include_file(include_file& file);

// What committing a table came to: `error` is why it was not written (0 when
// it was); `cleanup_error` why its temporary could not be removed afterwards.
struct commit_result {
    int error = 0;
    int cleanup_error = 0;
};

// Writes `text` to the temporary, flushes it to disk, gives it the
// permissions of the table it replaces and renames it over the target; the
// rename is made durable by a sync of the target's directory
// (platform::sync_directory), once for every table renamed into it. On
// failure before the rename the temporary is removed and the old table stays.
commit_result commit_include_file(include_file& file, const text_buffer& text);

// Drops the table unwritten and removes its temporary. Returns 0 or why the
// temporary could not be removed.
int discard_include_file(include_file& file);

}  // namespace thermtab
