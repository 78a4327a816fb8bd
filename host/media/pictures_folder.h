// Where screenshots and recordings started by key go: the Ripplex folder in the desktop's
// pictures folder ($XDG_PICTURES_DIR of user-dirs.dirs, else ~/Pictures), or the folder set.
#pragma once

#include <functional>
#include <string>

namespace host {

// The desktop's pictures folder's Ripplex subfolder for that environment: XDG_PICTURES_DIR in
// $XDG_CONFIG_HOME/user-dirs.dirs (~/.config/user-dirs.dirs), else ~/Pictures. Empty without an
// absolute HOME.
std::string desktopPicturesFolder(const std::function<const char*(const char*)>& lookup);

// The folder to use; empty: desktopPicturesFolder of the process's environment.
void setPicturesFolder(std::string folder);

// The folder, made (with its parents) when it is not there yet; false with the reason.
bool openPicturesFolder(std::string& folder, std::string& reason);

// Links the file at staging to the first free <folder>/ripplex-NNNN<extension>, never over an
// existing file; staging is gone afterwards. Gives the name given.
bool moveToFreeNumber(const std::string& staging, const std::string& folder,
                      const std::string& extension, std::string& name, std::string& reason);

} // namespace host
