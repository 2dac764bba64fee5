#include "outputs/outputs.h"

#include <cerrno>

#include "platform/platform.h"
#include "request/exit_status.h"

namespace thermtab {

namespace {

int last_error() { return errno != 0 ? errno : EIO; }

void report_cleanup(outputs& o, const std::string& temp_name, int error) {
    if (error != 0) report_failure(o, "cannot remove", temp_name, platform::failure_text(error));
}

// The temporary of a table about to be written; false, said, when it cannot be made.
bool begin_table(outputs& o, include_file& file) {
    int error = begin_include_file(file);
    if (error != 0) report_failure(o, "cannot create", file.name, platform::failure_text(error));
    return error == 0;
}

// The table into place; false when it is not there.
bool commit_table(outputs& o, include_file& file, const text_buffer& text) {
    std::string temp_name = file.temp_name;
    commit_result result = commit_include_file(file, text);
    if (result.error != 0) report_failure(o, "cannot write", file.name, platform::failure_text(result.error));
    report_cleanup(o, temp_name, result.cleanup_error);
    return result.error == 0;
}

// Syncs the directory `file` was renamed into; a failure fails it, and
// `beside`, renamed into the same directory, with it.
void sync_names(outputs& o, const include_file& file, const include_file* beside) {
    int error = platform::sync_directory(file.target);
    if (error == 0) return;
    report_failure(o, "cannot write", file.name, platform::failure_text(error));
    if (beside) report_failure(o, "cannot write", beside->name, platform::failure_text(error));
}

}  // namespace

void report(outputs& o, std::string_view text) {
    std::string line;
    line.append(o.program_name).append(": ").append(text);
    line += '\n';
    platform::write_message(o.errors, line);
}

void report_failure(outputs& o, std::string_view what, std::string_view name, std::string_view reason) {
    report(o, std::string(what) + " " + std::string(name) + ": " + std::string(reason));
    o.output_failed = true;
}

void report_warning(outputs& o, std::string_view what) { report(o, "warning: " + std::string(what)); }

void write_console(outputs& o, std::string_view text) {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), o.console) != text.size() && o.console_error == 0)
        o.console_error = last_error();
}

int show_ending(outputs& o, const ending& e) {
    bool said = e.err.empty() || platform::write_message(o.errors, e.err);
    if (e.help_on_errors && !said) return exit_failed;  // help asked for and not given; no channel left to say why
    if (e.out.empty()) return e.status;
    write_console(o, e.out);
    errno = 0;
    if (std::fflush(o.console) != 0 && o.console_error == 0) o.console_error = last_error();
    if (o.console_error == 0) return e.status;
    report_failure(o, "cannot write", "standard output", platform::failure_text(o.console_error));
    return exit_failed;
}

int write_outputs(outputs& o, const report_texts& t) {
    bool cts = t.cts_on && begin_table(o, o.cts_file);
    bool iat = t.iat_on && begin_table(o, o.iat_file);
    if (t.console_enabled) write_console(o, std::string_view(t.console.data(), t.console.size()));
    bool cts_placed = cts && commit_table(o, o.cts_file, t.cts);
    bool iat_placed = iat && commit_table(o, o.iat_file, t.iat);
    // The names on disk: one sync of a directory makes every rename into it durable.
    bool shared = cts_placed && iat_placed && platform::same_directory(o.cts_file.target, o.iat_file.target);
    if (cts_placed) sync_names(o, o.cts_file, shared ? &o.iat_file : nullptr);
    if (iat_placed && !shared) sync_names(o, o.iat_file, nullptr);
    return finish_outputs(o);
}

int finish_outputs(outputs& o) {
    errno = 0;
    if (std::fflush(o.console) != 0 && o.console_error == 0) o.console_error = last_error();
    if (o.console_error != 0)
        report_failure(o, "cannot write", "standard output", platform::failure_text(o.console_error));
    return o.output_failed ? exit_failed : exit_done;
}

}  // namespace thermtab
