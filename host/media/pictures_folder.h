// Where screenshots and recordings started by key go: the Ripplex folder in the desktop's
// pictures folder ($XDG_PICTURES_DIR of user-dirs.dirs, else ~/Pictures), or the folder set.
#pragma once

#include <functional>
#include <string>

namespace host {

class NewFile;

// The desktop's pictures folder's Ripplex subfolder for that environment: XDG_PICTURES_DIR in
// $XDG_CONFIG_HOME/user-dirs.dirs (~/.config/user-dirs.dirs), else ~/Pictures. Empty without an
// absolute HOME. user-dirs.dirs is read as the settings file is (a regular file of at most
// 1 MiB, never waited on); one that cannot be read is as none.
std::string desktopPicturesFolder(const std::function<const char*(const char*)>& lookup);

// The folder to use, named on purpose; empty: desktopPicturesFolder of the process's
// environment, found once.
void setPicturesFolder(std::string folder);

// The pictures folder, open: everything in it is made through its descriptor.
class PicturesFolder {
  public:
    PicturesFolder() = default;
    ~PicturesFolder();
    PicturesFolder(const PicturesFolder&) = delete;
    PicturesFolder& operator=(const PicturesFolder&) = delete;

    // Opens the folder, made (with its parents) when it is not there yet. Links on the way are
    // followed only where trustedLink allows. The desktop's folder is refused when other users
    // can write it (see othersCanRename); one named on purpose is used all the same. False with
    // the reason.
    bool open(std::string& reason);
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // <folder>/<name>, for messages.
    std::string pathOf(const std::string& name) const { return path_ + "/" + name; }

  private:
    int fd_ = -1;
    std::string path_;
};

// The numbers a picture's name takes: ripplex-0001 to ripplex-9999.
constexpr int MAX_NUMBERED = 9999;

// ripplex-NNNN<suffix> for a number from 1 to MAX_NUMBERED.
std::string numberedName(int number, const std::string& suffix);
// Why no number was free: "ripplex-0001<suffix> to ripplex-9999<suffix> are all taken in
// "<folder>"".
std::string allNumbersTaken(const PicturesFolder& folder, const std::string& suffix);
// Whether a name is there in the folder, file or link (a dangling link counts).
bool nameTaken(const PicturesFolder& folder, const std::string& name);
// The first number whose name is free in the folder now; 0 when none is.
int firstFreeNumber(const PicturesFolder& folder, const std::string& suffix);

// Gives the file the first free ripplex-NNNN<suffix> of the folder, never over anything there.
// Gives the path it was saved as; false with the reason, and the path it would have had (empty
// when no number was free).
bool saveAtFreeNumber(const PicturesFolder& folder, NewFile& file, const std::string& suffix,
                      std::string& path, std::string& reason);

} // namespace host
