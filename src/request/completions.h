// Shell completions for thermtab, made from the option table: what each
// shell needs to offer the options, a sensor's name after --sensor, and file
// names after --points and --read.
#pragma once

#include <string>
#include <string_view>

namespace thermtab {

// The completion script for `shell` (bash, zsh, fish or powershell); empty
// for a shell it does not know.
std::string completion_script(std::string_view shell);

}  // namespace thermtab
