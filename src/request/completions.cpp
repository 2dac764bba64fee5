/*
 * Builds shell completion scripts as text from the fixed table of single-letter options below,
 * long_option_list() and the ids of sensor_presets(). completion_script picks one generator by
 * shell name, and each generator walks the letters, then the long options. Each generator treats
 * --sensor (the preset ids plus "list"), --completions (the shell names) and --points/--read (file
 * names) apart, and offers nothing after any other option that takes a value. No state is kept:
 * every call rebuilds the script from the tables.
 */
#include "request/completions.h"

#include <vector>

#include "request/command_line.h"
#include "request/sensor_presets.h"

namespace thermtab {

namespace {

// The design's single letters, as its usage screen says them.
struct letter {
    char name;
    bool takes_value;
    std::string_view help;
};
// takes_value tells each shell that a value follows the letter; zsh shows only the first sentence
// of help, fish the whole of it.
constexpr letter letters[] = {
    {'i', false, "Generate the manifold AIRDENFACTOR table in airdenfactor.inc"},
    {'c', false, "Generate the coolant THERMFACTOR table in thermfactor.inc"},
    {'l', true, "A label, written to comments at the top of the output files"},
    {'b', true, "The bias resistor value"},
    {'s', true, "The three Steinhart-Hart coefficients A,B,C"},
    {'r', true, "Three resistance values"},
    {'t', true, "Three temperature values (default kelvin)"},
    {'F', false, "The temperatures are in Fahrenheit"},
    {'C', false, "The temperatures are in Celsius"},
    {'h', false, "The usage screen"},
};

// An option's help as a one-line description: its first sentence.
std::string first_sentence(std::string_view help) {
    // With no ". " find gives npos, so the whole help is kept; a final period is dropped either
    // way, e.g. "The bias resistor value." becomes "The bias resistor value".
    std::size_t end = help.find(". ");
    std::string text(help.substr(0, end));
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

// `text` inside single quotes, for every shell here.
std::string quoted(std::string_view text, std::string_view quote_in_quotes) {
    std::string out = "'";
    for (char c : text) {
        // A single quote cannot appear inside single quotes, so the caller passes its shell's
        // form: zsh gets '\'' (close, escaped quote, reopen), so it's becomes 'it'\''s'.
        if (c == '\'') out.append(quote_in_quotes);
        else out += c;
    }
    return out + "'";
}

// Space-separated, so bash and zsh take it as a word list and fish as its -a list.
constexpr std::string_view shells = "bash zsh fish powershell";

bool names_files(std::string_view option) { return option == "points" || option == "read"; }

std::string sensor_names() {
    // "list" comes first so --sensor list is offered beside every preset id.
    std::string names = "list";
    for (const sensor_preset& p : sensor_presets()) names.append(" ").append(p.id);
    return names;
}

std::string bash_script() {
    // The words to offer; the options after which a file name comes, and
    // those after which a value nobody can guess comes.
    std::string words, files = "--points|--read", values = "-l|-b|-s|-r|-t";
    // The first letter gets no leading space, giving "-i -c -l ..." for compgen -W.
    for (const letter& l : letters) words.append(words.empty() ? "-" : " -").append(1, l.name);
    for (const option_info& o : long_option_list()) {
        words.append(" --").append(o.name);
        // Sensor, completions and file options have their own branches above, so only the
        // remaining value-taking options land here, where bash offers nothing.
        if (o.takes_value() && o.name != "sensor" && o.name != "completions" && !names_files(o.name))
            values.append("|--").append(o.name);
    }
    return "# bash completion for thermtab, made by: thermtab --completions bash\n"
           "_thermtab() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    case $prev in\n"
           "        --sensor) COMPREPLY=($(compgen -W '" + sensor_names() + "' -- \"$cur\")); return ;;\n"
           "        --completions) COMPREPLY=($(compgen -W '" + std::string(shells) + "' -- \"$cur\")); return ;;\n"
           "        " + files + ") COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n"
           "        " + values + ") COMPREPLY=(); return ;;\n"
           "    esac\n"
           "    case $cur in\n"
           "        -*) COMPREPLY=($(compgen -W '" + words + "' -- \"$cur\")) ;;\n"
           "        *) COMPREPLY=() ;;\n"
           "    esac\n"
           "}\n"
           "complete -o filenames -F _thermtab thermtab\n";
}

std::string zsh_script() {
    // _arguments specs: the description in brackets, then what follows.
    auto description = [](std::string_view help) {
        std::string text;
        for (char c : first_sentence(help)) {
            // Brackets, colons and backslashes are special inside an _arguments spec, so each is
            // escaped to keep the description intact.
            if (c == '[' || c == ']' || c == ':' || c == '\\') text += '\\';
            text += c;
        }
        return text;
    };
    std::string text = "#compdef thermtab\n# zsh completion for thermtab, made by: thermtab --completions zsh\n_arguments \\\n";
    for (const letter& l : letters) {
        // ":value: " declares a value with an empty action, so zsh expects one but suggests
        // nothing.
        std::string spec = std::string("-") + l.name + "[" + description(l.help) + "]" + (l.takes_value ? ":value: " : "");
        text.append("  ").append(quoted(spec, "'\\''")).append(" \\\n");
    }
    for (const option_info& o : long_option_list()) {
        std::string spec = "--" + std::string(o.name);
        if (o.takes_value()) spec += "=";
        spec.append("[").append(description(o.help)).append("]");
        if (o.name == "sensor") spec.append(":sensor:(").append(sensor_names()).append(")");
        else if (o.name == "completions") spec.append(":shell:(").append(shells).append(")");
        else if (names_files(o.name)) spec.append(":file:_files");
        else if (o.takes_value()) spec.append(":").append(o.value).append(": ");
        text.append("  ").append(quoted(spec, "'\\''")).append(" \\\n");
    }
    // Removes the " \\\n" after the last spec so the _arguments command ends there; letters is
    // never empty, so there is always one to remove.
    text.resize(text.size() - 3);
    return text + "\n";
}

std::string fish_script() {
    std::string text = "# fish completion for thermtab, made by: thermtab --completions fish\n";
    for (const letter& l : letters)
        text.append("complete -c thermtab -s ").append(1, l.name).append(l.takes_value ? " -x" : "")
            .append(" -d ").append(quoted(l.help, "\\'")).append("\n");
    for (const option_info& o : long_option_list()) {
        text.append("complete -c thermtab -l ").append(o.name);
        if (o.name == "sensor") text.append(" -x -a ").append(quoted(sensor_names(), "\\'"));
        else if (o.name == "completions") text.append(" -x -a ").append(quoted(shells, "\\'"));
        else if (names_files(o.name)) text.append(" -r -F");
        else if (o.takes_value()) text.append(" -x");
        text.append(" -d ").append(quoted(first_sentence(o.help), "\\'")).append("\n");
    }
    return text;
}

std::string powershell_script() {
    std::string words;
    for (const letter& l : letters) words.append(words.empty() ? "'-" : ", '-").append(1, l.name).append("'");
    for (const option_info& o : long_option_list()) words.append(", '--").append(o.name).append("'");
    std::string sensors;
    for (const sensor_preset& p : sensor_presets()) sensors.append(", '").append(p.id).append("'");
    return "# PowerShell completion for thermtab, made by: thermtab --completions powershell\n"
           "Register-ArgumentCompleter -Native -CommandName thermtab, thermtab.exe -ScriptBlock {\n"
           "    param($word, $ast, $cursor)\n"
           "    $before = $ast.CommandElements | Where-Object { $_.Extent.EndOffset -lt $cursor } | Select-Object -Last 1\n"
           "    $names = if ($before -and $before.ToString() -eq '--sensor') { @('list'" + sensors + ") } else { @(" +
           words + ") }\n"
           "    $names | Where-Object { $_ -like \"$word*\" } | ForEach-Object {\n"
           "        [System.Management.Automation.CompletionResult]::new($_, $_, 'ParameterValue', $_)\n"
           "    }\n"
           "}\n";
}

}  // namespace

std::string completion_script(std::string_view shell) {
    if (shell == "bash") return bash_script();
    if (shell == "zsh") return zsh_script();
    if (shell == "fish") return fish_script();
    if (shell == "powershell") return powershell_script();
    // An unknown shell yields an empty script, leaving the refusal to the caller.
    return std::string();
}

}  // namespace thermtab
