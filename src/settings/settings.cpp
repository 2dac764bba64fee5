/*
 * Writes the run's output. Text formatted into the first selected channel is copied to the others,
 * console text is handed to its stream in large pieces, and the include files are committed or
 * dropped at the end. Each failure is reported as "program: what name: reason" and marks the run
 * failed, so finish_outputs returns 1.
 */
#include "settings/settings.h"

#include <cerrno>

#include "settings/platform.h"

namespace thermtab {

namespace {

// A failed call that left errno at zero is still reported, as EIO.
int last_error() { return errno != 0 ? errno : EIO; }

}  // namespace

void complete_emit(run_settings& s, const channel_selection& channels, std::size_t start) {
    const text_buffer& first = *channels.pending[0];
    for (int i = 1; i < channels.count; ++i)
        channels.pending[i]->append(first.data() + start, first.size() - start);
    // The console is written out only once it holds drain_size bytes, so the stream receives large
    // pieces.
    if (s.console_pending.size() >= drain_size) flush_channels(s);
}

void flush_channels(run_settings& s) {
    text_buffer& pending = s.console_pending;
    if (pending.size() == 0) return;
    // errno is cleared first so that a failed write that sets none is reported as EIO; only the
    // first console error is kept.
    errno = 0;
    if (std::fwrite(pending.data(), 1, pending.size(), s.console) != pending.size() && s.console_error == 0)
        s.console_error = last_error();
    pending.clear();
}

void report(run_settings& s, std::string_view text) {
    std::string line;
    line.append(s.program_name).append(": ").append(text);
    line += '\n';
    platform::write_message(s.errors, line);
}

void report_failure(run_settings& s, std::string_view what, std::string_view name, std::string_view reason) {
    report(s, std::string(what) + " " + std::string(name) + ": " + std::string(reason));
    s.output_failed = true;
}

void report_warning(run_settings& s, std::string_view what) { report(s, "warning: " + std::string(what)); }

bool open_include_file(run_settings& s, include_file& file) {
    int error = begin_include_file(file);
    if (error != 0) report_failure(s, "cannot create", file.name, platform::failure_text(error));
    return error == 0;
}

namespace {

void report_cleanup(run_settings& s, const std::string& temp_name, int error) {
    if (error != 0) report_failure(s, "cannot remove", temp_name, platform::failure_text(error));
}

void finish_include_file(run_settings& s, include_file& file) {
    // The temporary's name is copied before the commit, so a cleanup failure can name it whatever
    // the commit leaves in file.
    std::string temp_name = file.temp_name;
    commit_result result = commit_include_file(file);
    if (result.error != 0) report_failure(s, "cannot write", file.name, platform::failure_text(result.error));
    report_cleanup(s, temp_name, result.cleanup_error);
}

}  // namespace

void drop_include_file(run_settings& s, include_file& file) {
    std::string temp_name = file.temp_name;
    report_cleanup(s, temp_name, discard_include_file(file));
}

int finish_outputs(run_settings& s) {
    // Console text goes out before the include files are committed, and the stream is flushed
    // after them, so any console error is known before the exit status is chosen.
    flush_channels(s);
    finish_include_file(s, s.cts_file);
    finish_include_file(s, s.iat_file);
    errno = 0;
    if (std::fflush(s.console) != 0 && s.console_error == 0) s.console_error = last_error();
    if (s.console_error != 0)
        report_failure(s, "cannot write", "standard output", platform::failure_text(s.console_error));
    return s.output_failed ? 1 : 0;
}

}  // namespace thermtab
