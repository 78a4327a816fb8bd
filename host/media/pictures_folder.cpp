/*
 * Settles which folder pictures go to, opens it, and finds or claims numbered names in it. A
 * folder given to setPicturesFolder wins; otherwise one is worked out from the environment and the
 * desktop's user-dirs.dirs, and kept for later. open has to succeed before names are looked for,
 * since that goes through its descriptor. A folder worked out here is refused when other users
 * could change it or one above it, while a named one is not judged that way. firstFreeNumber only
 * tells what is free at that moment; saveAtFreeNumber really takes a name.
 */
#include "host/media/pictures_folder.h"

#include "host/private/new_file.h"
#include "host/small_text_file.h"
#include "host/terminal_text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Empty while none is named; open then uses desktopFolder.
std::string chosenFolder;
std::optional<std::string> desktopFolder; // found at the first use

// The folder a user-dirs.dirs line XDG_PICTURES_DIR="$HOME/Pictures" names: "$HOME/..." or an
// absolute path, as the file's format allows; empty for anything else.
std::string picturesLine(const std::string& line, const std::string& home) {
    // The opening quote is part of the key, so a value without quotes is not recognised.
    const std::string key = "XDG_PICTURES_DIR=\"";
    std::size_t start = line.find_first_not_of(" \t");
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
    // The line ended without a closing quote, so it is ignored as a whole.
    if (at >= line.size()) {
        return "";
    }
    // The character after $HOME must be a slash or the end: with home "/home/u", "$HOME/Pics"
    // becomes "/home/u/Pics", while "$HOMES/Pics" stays as it is and fails the test for an
    // absolute path below.
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
        value = home + value.substr(5);
    }
    // The file's "$HOME/" alone means the home folder itself: no pictures folder of its own.
    if (value.empty() || value[0] != '/' || value == home || value == home + "/") {
        return "";
    }
    return value;
}

// Whether users other than this one could change the folder's names, or those of a folder above
// it up to the root (so put a folder or link of theirs in its place), as ssh judges a key's
// folders: why, or null when no one could.
const char* othersCanChange(int folder) {
    struct stat info;
    // A folder that cannot be looked at counts as one others can write.
    if (fstat(folder, &info) != 0 || host::othersCanRename(info)) {
        return " can be written by other users";
    }
    // The climb closes each descriptor it leaves, so it starts from a duplicate and the caller's
    // stays open.
    int current = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    const char* why = nullptr;
    while (current >= 0 && why == nullptr) {
        const int parent = openat(current, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat above, here;
        if (parent < 0 || fstat(parent, &above) != 0 || fstat(current, &here) != 0) {
            // At the root ".." leads back to the root itself, so the same device and inode mean
            // the top is reached.
            why = " is in a folder that cannot be looked at";
        } else if (above.st_dev == here.st_dev && above.st_ino == here.st_ino) {
            close(parent);
            break; // the root
        } else if (host::othersCanRename(above)) {
            why = " is in a folder other users can write";
        }
        close(current);
        current = parent;
    }
    // Still open here after the break at the root, or when a parent was opened but could not be
    // examined.
    if (current >= 0) {
        close(current);
    }
    return why;
}

const char* const NAME_IT = ": name it in RIPPLEX_PICTURES to use it all the same";

// Opens the folder at path, made (with its parents) where missing; with judged, nothing is made
// in a folder others could change. -1 with the reason.
int openFolderMaking(const std::string& path, bool judged, std::string& reason) {
    host::FolderTrouble trouble;
    // The test is run on the folder that would receive a missing part, before anything is made
    // there. Folders that already exist are not judged by it, which is why open judges the result
    // once more.
    const int fd = host::openFolder(
        path, [judged](int folder) { return !judged || othersCanChange(folder) == nullptr; },
        trouble);
    if (fd >= 0) {
        return fd;
    }
    const std::string part = host::quoteForTerminal(trouble.part);
    // A refusal carries no error number and names the whole path; the other kinds name the part
    // where the walk stopped.
    switch (trouble.kind) {
    case host::FolderTrouble::refused:
        reason = host::quoteForTerminal(path) + " is in a folder other users can write" + NAME_IT;
        break;
    case host::FolderTrouble::untrusted:
        reason = part + ": " + host::UNTRUSTED_LINK;
        break;
    case host::FolderTrouble::notFolder:
        reason = part + " is not a folder";
        break;
    case host::FolderTrouble::making:
        reason = "cannot make " + part + ": " + std::strerror(trouble.error);
        break;
    default:
        reason = part + ": " + std::strerror(trouble.error);
    }
    return -1;
}

} // namespace

namespace host {

// Gives an empty string when HOME is missing or not absolute. With HOME "/home/u" and no usable
// user-dirs.dirs the result is "/home/u/Pictures/Ripplex".
std::string desktopPicturesFolder(const std::function<const char*(const char*)>& lookup) {
    const char* home = lookup("HOME");
    if (home == nullptr || home[0] != '/') {
        return "";
    }
    const char* config = lookup("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is passed over for the one under HOME.
    const std::string dirs =
        (config != nullptr && config[0] == '/' ? std::string(config)
                                               : std::string(home) + "/.config") +
        "/user-dirs.dirs";
    std::string pictures = std::string(home) + "/Pictures";
    std::string text, reason;
    bool missing = false;
    if (readSmallTextFile(dirs, text, missing, reason)) {
        // Later lines override earlier ones, as they would in a shell, and a last line without a
        // newline is still read.
        for (std::string_view rest = text; !rest.empty();) {
            const std::size_t end = rest.find('\n');
            const std::string line(rest.substr(0, end));
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            if (std::string found = picturesLine(line, home); !found.empty()) {
                pictures = found;
            }
        }
    }
    return pictures + "/Ripplex";
}

void setPicturesFolder(std::string folder) {
    chosenFolder = std::move(folder);
    // Forgotten as well, so that the next open without a named folder asks the environment again.
    desktopFolder.reset();
}

PicturesFolder::~PicturesFolder() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

bool PicturesFolder::open(std::string& reason) {
    const bool named = !chosenFolder.empty();
    if (!named && !desktopFolder) {
        desktopFolder = desktopPicturesFolder(std::getenv);
    }
    // Set before anything can fail, so that callers can name the folder in their messages even
    // when open gives false.
    path_ = named ? chosenFolder : *desktopFolder;
    if (path_.empty()) {
        reason = "no pictures folder: HOME is not set (set RIPPLEX_PICTURES)";
        return false;
    }
    fd_ = openFolderMaking(path_, !named, reason);
    if (fd_ < 0) {
        return false;
    }
    if (named) {
        return true;
    }
    // Checked after opening, on the descriptor itself, so the folder judged is the one that will
    // be used. On refusal fd_ stays open until the destructor.
    const char* unsafe = othersCanChange(fd_);
    if (unsafe != nullptr) {
        reason = quoteForTerminal(path_) + unsafe + NAME_IT;
        return false;
    }
    return true;
}

// Padded to four digits: 7 with ".gif" gives "ripplex-0007.gif".
std::string numberedName(int number, const std::string& suffix) {
    char base[32];
    std::snprintf(base, sizeof base, "ripplex-%04d", number);
    return base + suffix;
}

std::string allNumbersTaken(const PicturesFolder& folder, const std::string& suffix) {
    return "ripplex-0001" + suffix + " to ripplex-" + std::to_string(MAX_NUMBERED) + suffix +
           " are all taken in " + quoteForTerminal(folder.path());
}

// Not following links makes a dangling link count as taken. So does any error but ENOENT, since
// the name is then not known to be free.
bool nameTaken(const PicturesFolder& folder, const std::string& name) {
    struct stat info;
    return fstatat(folder.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

// Gives the lowest gap, not the number after the highest: with 1 and 3 taken it is 2. 0 means none
// is free.
int firstFreeNumber(const PicturesFolder& folder, const std::string& suffix) {
    for (int number = 1; number <= MAX_NUMBERED; ++number) {
        if (!nameTaken(folder, numberedName(number, suffix))) {
            return number;
        }
    }
    return 0;
}

// Claims each name in turn instead of looking first, so a file that appears meanwhile is passed
// over and not overwritten. path stays empty only when all numbers are taken; after a failed claim
// it holds the name that was tried, which saveInPictures reports.
bool saveAtFreeNumber(const PicturesFolder& folder, NewFile& file, const std::string& suffix,
                      std::string& path, std::string& reason) {
    path.clear();
    for (int number = 1; number <= MAX_NUMBERED; ++number) {
        const std::string name = numberedName(number, suffix);
        const Claim claim = file.claim(name);
        if (claim == Claim::taken) {
            continue;
        }
        path = folder.pathOf(name);
        if (claim == Claim::failed) {
            reason = std::strerror(errno);
            return false;
        }
        return true;
    }
    reason = allNumbersTaken(folder, suffix);
    return false;
}

} // namespace host
