// Small text files the host reads whole (the settings file, user-dirs.dirs), with the same caps.
#pragma once

#include <string>

namespace host {

// The file at path whole, if it is a regular file of at most 1 MiB. Opened without waiting (a
// FIFO is refused at once, "not a regular file"). A missing file (or folder) gives no text and
// missing. False with the reason ("is a folder", "longer than 1 MiB", ...).
bool readSmallTextFile(const std::string& path, std::string& text, bool& missing,
                       std::string& reason);

} // namespace host
