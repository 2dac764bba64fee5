// thermtab in the browser: the page hands a command line and its input files
// to the same write_report the command line runs, and takes back the status,
// the console text, the messages and the files. Nothing here computes.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "number_words/number_words.h"
#include "main/write_report.h"
#include "request/command_line.h"
#include "platform/memory_files.h"

namespace {

std::string console_text, messages_text;
std::string word_text;  // thermtab_ohms's answer
std::string passed;  // what the page writes before a call

}  // namespace

extern "C" {

// Room for `size` bytes the page writes into before the next call.
__attribute__((export_name("thermtab_buffer"))) char* thermtab_buffer(std::size_t size) {
    passed.assign(size, '\0');
    return passed.data();
}

// The buffer becomes the file `name` (the first `name_size` bytes) for the next run.
__attribute__((export_name("thermtab_put_file"))) void thermtab_put_file(std::size_t name_size) {
    thermtab::platform::memory_files()[passed.substr(0, name_size)] = passed.substr(name_size);
}

// Runs thermtab with the arguments in the buffer, each ended by a NUL; the
// files put before it are its disk. Returns the exit status.
__attribute__((export_name("thermtab_run"))) int thermtab_run() {
    std::vector<std::string> args = {"thermtab"};
    for (std::size_t at = 0; at < passed.size();) {
        std::size_t end = passed.find('\0', at);
        if (end == std::string::npos) end = passed.size();
        args.push_back(passed.substr(at, end - at));
        at = end + 1;
    }
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    char *console_data = nullptr, *messages_data = nullptr;
    std::size_t console_size = 0, messages_size = 0;
    std::FILE* console = open_memstream(&console_data, &console_size);
    std::FILE* messages = open_memstream(&messages_data, &messages_size);
    int status;
    {
        thermtab::streams io;
        io.console = console;
        io.errors = messages;
        status = thermtab::write_report(static_cast<int>(args.size()), argv.data(), io);
    }
    std::fclose(console);
    std::fclose(messages);
    console_text.assign(console_data, console_size);
    messages_text.assign(messages_data, messages_size);
    std::free(console_data);
    std::free(messages_data);
    return status;
}

// The buffer, ohms as a schematic writes them (2k2, 4.7k, 4R7), as the plain
// ohms the short options take: 1 and the plain text, or 0 and the message
// that refuses it, in result 3. The page's fields take what the long options
// take, by the same rule.
__attribute__((export_name("thermtab_ohms"))) int thermtab_ohms() {
    std::string plain, why;
    bool ok = thermtab::plain_ohms(passed, plain, why);
    word_text = ok ? plain : why;
    return ok ? 1 : 0;
}

// The long options, one a line: name, the value it takes (empty for none),
// its heading and what it does, each ended by a tab but the last; in result
// 3. The page's grammar and hints come from the same table as --help.
__attribute__((export_name("thermtab_options"))) void thermtab_options() {
    word_text.clear();
    for (const thermtab::option_info& o : thermtab::long_option_list())
        word_text.append(o.name).append("\t").append(o.value).append("\t").append(o.group).append("\t").append(o.help).append("\n");
}

// What a run left: 0 the console, 1 the messages, 2 the file named in the
// buffer (empty when there is none), 3 thermtab_ohms's answer. Returns its address; its size is
// thermtab_result_size's.
__attribute__((export_name("thermtab_result"))) const char* thermtab_result(int which) {
    if (which == 0) return console_text.data();
    if (which == 1) return messages_text.data();
    if (which == 3) return word_text.data();
    auto& files = thermtab::platform::memory_files();
    auto file = files.find(passed);
    return file == files.end() ? "" : file->second.data();
}

__attribute__((export_name("thermtab_result_size"))) std::size_t thermtab_result_size(int which) {
    if (which == 0) return console_text.size();
    if (which == 1) return messages_text.size();
    if (which == 3) return word_text.size();
    auto& files = thermtab::platform::memory_files();
    auto file = files.find(passed);
    return file == files.end() ? 0 : file->second.size();
}

// Forgets every file: each run starts from what the page puts.
__attribute__((export_name("thermtab_clear_files"))) void thermtab_clear_files() {
    thermtab::platform::memory_files().clear();
}

}  // extern "C"
