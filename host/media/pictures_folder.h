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

// The numbers a picture's name takes: ripplex-0001 to ripplex-9999.
constexpr int MAX_NUMBERED = 9999;

// <folder>/ripplex-NNNN<suffix> for a number from 1 to MAX_NUMBERED.
std::string numberedName(const std::string& folder, int number, const std::string& suffix);
// Why no number was free: "ripplex-0001<suffix> to ripplex-9999<suffix> are all taken".
std::string allNumbersTaken(const std::string& suffix);

// How claimName gave the file its name.
enum class Claim {
    linked, // a hard link: staging is still there too
    moved,  // where there are no hard links, an exclusive create and a rename onto it: staging
            // is gone
    taken,  // the name was there already, file or link: nothing changed
    failed, // errno tells why; nothing changed
};
// Gives the file at staging the name without replacing anything there or following a link.
Claim claimName(const std::string& staging, const std::string& name);

// Links the file at staging to the first free <folder>/ripplex-NNNN<extension>, never over an
// existing file; staging is gone afterwards. Gives the name given.
bool moveToFreeNumber(const std::string& staging, const std::string& folder,
                      const std::string& extension, std::string& name, std::string& reason);

} // namespace host
