/*
 * Walks argv once and sorts each argument into the host's settings or the program's own list,
 * keeping the order of both. A name is looked up with findSetting, first as written and then, if
 * unknown, without a leading "no_". What matches no setting goes through to the program untouched.
 * The one failure is a setting left without its value, which stops the walk before the program's
 * list gets its closing null.
 */
#include "host/command_line.h"

#include "host/terminal_text.h"

#include <string_view>

namespace host {

bool takeHostArguments(int argc, char** argv, HostArguments& arguments, std::string& message) {
    arguments = {};
    if (argc > 0) {
        arguments.program.push_back(argv[0]);
    }
    bool hostsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // A lone "--" also enters here, by its size of 2. The first one ends the host's options
        // and is dropped; a later one is passed on.
        if (hostsEnded || !argument.starts_with("--") || argument.size() == 2) {
            if (!hostsEnded && argument == "--") {
                hostsEnded = true;
                arguments.ended = true;
            } else {
                arguments.program.push_back(argv[i]);
            }
            continue;
        }
        const std::size_t equals = argument.find('=');
        // For "--listen=80" equals is 8, so 6 characters after the dashes give "listen"; without
        // "=" the count is npos and takes the rest.
        std::string name(
            argument.substr(2, equals == std::string_view::npos ? equals : equals - 2));
        for (char& c : name) {
            c = c == '-' ? '_' : c;
        }
        if (name == "settings" && equals == std::string_view::npos) {
            arguments.showSettings = true;
            continue;
        }
        const SettingEntry* entry = findSetting(name);
        // The full name is tried first, so a setting whose own name starts with "no_" is not read
        // as a negation. A negation with "=" goes to the program.
        const bool negated =
            entry == nullptr && name.starts_with("no_") && equals == std::string_view::npos;
        if (negated) {
            entry = findSetting(std::string_view(name).substr(3));
            entry = entry != nullptr && entry->yesOrNo ? entry : nullptr;
        }
        if (entry == nullptr) {
            arguments.program.push_back(argv[i]); // the program's, which refuses it
            continue;
        }
        std::string value, written(argument);
        if (equals != std::string_view::npos) {
            value = argument.substr(equals + 1);
        } else if (entry->yesOrNo) {
            value = negated ? "no" : "yes";
        } else if (i + 1 < argc) {
            // The next argument is the value whatever it looks like, even "--", and the increment
            // keeps it from being read again.
            value = argv[++i];
            written += " " + value;
        } else {
            message = "ripplex: " + escapeForTerminal(argument) + ": needs a value (" +
                      escapeForTerminal(argument) + "=VALUE)";
            return false;
        }
        arguments.settings.push_back({std::string(entry->name), value, written});
    }
    arguments.program.push_back(nullptr);
    return true;
}

} // namespace host
