// The host's own arguments, taken out of the command line before the program sees the rest:
// every setting as --NAME=VALUE or --NAME VALUE (--NAME and --no-NAME for a yes-or-no one; a
// dash or an underscore inside NAME alike), and --settings. "--" ends them: every argument
// after it is the program's. Anything else, --help and --version among them, is the program's
// as it always was (startUp answers those two when they are the one argument).
#pragma once

#include "host/settings.h"

#include <string>
#include <vector>

namespace host {

struct HostArguments {
    std::vector<OptionSetting> settings; // in the order given
    bool showSettings = false;           // --settings
    bool ended = false;                  // "--" was given
    std::vector<char*> program;          // argv[0], then the program's arguments, then null
};

// False with a one-line message for an option of the host's that cannot be taken (a setting's
// option without its value).
bool takeHostArguments(int argc, char** argv, HostArguments& arguments, std::string& message);

} // namespace host
