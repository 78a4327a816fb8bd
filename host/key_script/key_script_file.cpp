/*
 * Tells a setting's value that names a script file from one that is a script itself, and loads
 * such a file whole, up to MAX_SCRIPT_BYTES, leaving its tokens unparsed.
 */
#include "host/key_script/key_script_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace host {

std::optional<std::string> keyScriptFilePath(std::string_view value) {
    // Today's scripts keep their meaning: "@" alone, or followed by a blank, types "@".
    if (value.size() < 2 || value[0] != '@' || std::strchr(" \t\n\r", value[1]) != nullptr) {
        // strchr also finds the string's terminating zero, so a zero byte after the "@" counts as
        // a blank.
        return std::nullopt;
    }
    return std::string(value.substr(1));
}

bool readKeyScriptFile(const std::string& path, std::string& text, std::string& reason) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        reason = "is a folder";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        reason = std::strerror(errno);
        return false;
    }
    text.clear();
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        // Tested before appending: exactly 64 MiB passes, one byte more fails, and text then keeps
        // what was read so far.
        if (text.size() + got > MAX_SCRIPT_BYTES) {
            std::fclose(file);
            reason = "longer than 64 MiB";
            return false;
        }
        text.append(buffer, got);
    }
    const bool failed = std::ferror(file) != 0;
    // Saved before fclose, which may change errno.
    const int error = errno;
    std::fclose(file);
    if (failed) {
        reason = std::strerror(error);
        return false;
    }
    // A UTF-8 byte-order mark, which some editors put first, is no key.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
        text.erase(0, 3);
    }
    return true;
}

} // namespace host
