/*
 * Finds and makes the folder for pictures, and moves finished files to free numbers in it. A
 * folder that was set wins; otherwise the desktop's is worked out again from the environment at
 * each open. A number is claimed by trying to create its name, not by looking first, so two
 * programs saving at once cannot both get it.
 */
#include "host/media/pictures_folder.h"

#include "host/terminal_text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string chosenFolder;

// The folder a user-dirs.dirs line XDG_PICTURES_DIR="$HOME/Pictures" names: "$HOME/..." or an
// absolute path, as the file's format allows; empty for anything else.
std::string picturesLine(const std::string& line, const std::string& home) {
    const std::string key = "XDG_PICTURES_DIR=\"";
    std::size_t start = line.find_first_not_of(" \t");
    // A commented line ends here too, since its first character that is not a blank is "#".
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) {
        return "";
    }
    // As in the shell's double quotes, a backslash before ", \, $ or ` keeps that character.
    std::string value;
    std::size_t at = start + key.size();
    for (; at < line.size() && line[at] != '"'; ++at) {
        if (line[at] == '\\' && at + 1 < line.size() &&
            std::strchr("\"\\$`", line[at + 1]) != nullptr) {
            ++at;
        }
        value.push_back(line[at]);
    }
    // The closing quote never came, so the value may be cut short and is not used.
    if (at >= line.size()) {
        return "";
    }
    // Only a whole "$HOME" counts: with home "/h", "$HOME/Pics" becomes "/h/Pics", while
    // "$HOMES/Pics" stays as it is and fails the test for a leading slash below.
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
        value = home + value.substr(5);
    }
    // The file's "$HOME/" alone means the home folder itself: no pictures folder of its own.
    if (value.empty() || value[0] != '/' || value == home || value == home + "/") {
        return "";
    }
    return value;
}

} // namespace

namespace host {

std::string desktopPicturesFolder(const std::function<const char*(const char*)>& lookup) {
    const char* home = lookup("HOME");
    if (home == nullptr || home[0] != '/') {
        return "";
    }
    const char* config = lookup("XDG_CONFIG_HOME");
    const std::string dirs =
        (config != nullptr && config[0] == '/' ? std::string(config)
                                               : std::string(home) + "/.config") +
        "/user-dirs.dirs";
    std::string pictures = std::string(home) + "/Pictures";
    struct stat info;
    // Only a regular file is read: opening a named pipe here could wait for ever for a writer.
    if (stat(dirs.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        std::ifstream in(dirs);
        for (std::string line; std::getline(in, line);) {
            // The last line that names a folder wins, as when a shell reads the file; other lines
            // leave the choice alone.
            if (std::string found = picturesLine(line, home); !found.empty()) {
                pictures = found;
            }
        }
    }
    return pictures + "/Ripplex";
}

void setPicturesFolder(std::string folder) {
    chosenFolder = std::move(folder);
}

bool openPicturesFolder(std::string& folder, std::string& reason) {
    folder = chosenFolder.empty() ? desktopPicturesFolder(std::getenv) : chosenFolder;
    if (folder.empty()) {
        reason = "no pictures folder: HOME is not set (set RIPPLEX_PICTURES)";
        return false;
    }
    // Each missing parent in turn, then the folder itself.
    for (std::size_t at = 0; at != std::string::npos;) {
        // Starting at at + 1 steps over the leading slash. For "/a/b" the parts are "/a", then the
        // whole "/a/b" when find gives npos, which also ends the loop.
        at = folder.find('/', at + 1);
        const std::string part = folder.substr(0, at);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            reason = "cannot make " + quoteForTerminal(part) + ": " + std::strerror(errno);
            return false;
        }
    }
    struct stat info;
    // mkdir gives EEXIST for a plain file as well, so only this test tells that the path is a
    // folder (or a link to one).
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        reason = quoteForTerminal(folder) + " is not a folder";
        return false;
    }
    return true;
}

std::string numberedName(const std::string& folder, int number, const std::string& suffix) {
    char base[32];
    std::snprintf(base, sizeof base, "/ripplex-%04d", number);
    return folder + base + suffix;
}

std::string allNumbersTaken(const std::string& suffix) {
    return "ripplex-0001" + suffix + " to ripplex-" + std::to_string(MAX_NUMBERED) + suffix +
           " are all taken";
}

Claim claimName(const std::string& staging, const std::string& name) {
    // link fails with EEXIST even when the name is a dangling link, so the test and the claim are
    // one step.
    if (link(staging.c_str(), name.c_str()) == 0) {
        return Claim::linked;
    }
    if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS) {
        // No hard links here: reserve the name, then move the file onto it.
        int reserved = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (reserved < 0) {
            return errno == EEXIST ? Claim::taken : Claim::failed;
        }
        close(reserved);
        if (std::rename(staging.c_str(), name.c_str()) == 0) {
            return Claim::moved;
        }
        // unlink may change errno, which the caller reads for the reason.
        int error = errno;
        unlink(name.c_str());
        errno = error;
        return Claim::failed;
    }
    return errno == EEXIST ? Claim::taken : Claim::failed;
}

bool moveToFreeNumber(const std::string& staging, const std::string& folder,
                      const std::string& extension, std::string& name, std::string& reason) {
    // Gaps are filled: with 0001 and 0003 taken, the file becomes 0002. Every way out of this
    // function removes staging, so a failure here loses the picture.
    for (int number = 1; number <= MAX_NUMBERED; ++number) {
        const std::string candidate = numberedName(folder, number, extension);
        const Claim claim = claimName(staging, candidate);
        if (claim == Claim::taken) {
            continue;
        }
        if (claim == Claim::failed) {
            // Taken before the unlink, which could overwrite errno.
            reason = std::strerror(errno);
            unlink(staging.c_str());
            return false;
        }
        if (claim == Claim::linked) {
            unlink(staging.c_str());
        }
        name = candidate;
        return true;
    }
    unlink(staging.c_str());
    reason = allNumbersTaken(extension);
    return false;
}

} // namespace host
