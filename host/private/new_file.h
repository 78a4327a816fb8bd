// A file made fresh in a folder, written through its own descriptor and given its name only when
// whole. Nothing another user does to the folder's names meanwhile reaches it: the data never
// goes through a name, a name is claimed without replacing anything or following a link, and a
// name is replaced only when it holds nothing or our own regular file.
#pragma once

#include "host/private/write_whole.h"

#include <csignal>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace host {

// Holds SIGPIPE and SIGXFSZ back from this thread while it writes, so that a reader gone away or
// a file-size limit (ulimit -f) fails the write ("Broken pipe", "File too large") instead of
// ending the process; a signal the write raised is taken when the hold ends, not delivered.
class WriteSignalsHeld {
  public:
    WriteSignalsHeld();
    ~WriteSignalsHeld();
    WriteSignalsHeld(const WriteSignalsHeld&) = delete;
    WriteSignalsHeld& operator=(const WriteSignalsHeld&) = delete;

  private:
    sigset_t held, previous;
};

// Whether users other than this one (and the super-user) can change the names in a folder: it is
// someone else's, or writable by its group or by others without the sticky bit.
bool othersCanRename(const struct stat& folder);

// Whether a symbolic link may be followed: it is ours or the super-user's, or in a folder no one
// else can make names in (someone else's, or writable by its group or others, sticky or not:
// anyone may put a link into /tmp). Stricter than the kernel's protected_symlinks, which judges
// only sticky folders writable by all.
bool trustedLink(const struct stat& link, const struct stat& folder);

// Where openFolder stopped, and why.
struct FolderTrouble {
    enum Kind {
        failed,    // error tells why (ENOENT: a part is missing and was not to be made)
        making,    // the part could not be made: error tells why
        refused,   // mayMake said no to making the part
        untrusted, // the part is a link trustedLink refuses
        notFolder, // the part, the path's last, is no folder
    } kind = failed;
    int error = 0;
    std::string part; // the path as walked up to that part
};

// Opens the folder at path (an O_PATH descriptor) part by part, each part opened without
// following a link: a link is followed by hand, only where trustedLink allows, so no link
// another user put on the way is taken. A missing part is made where mayMake (given its folder)
// allows; without mayMake nothing is made. -1 with the trouble.
int openFolder(const std::string& path, const std::function<bool(int folder)>& mayMake,
               FolderTrouble& trouble);

// The reasons given for a link trustedLink refuses, and for a name held by another user's file.
extern const char* const UNTRUSTED_LINK;
extern const char* const OTHER_USERS_FILE;

// How NewFile::claim went.
enum class Claim {
    named,  // the name is the file's
    taken,  // something was there already, file or link: nothing changed
    failed, // errno tells why; nothing changed
};

class NewFile {
  public:
    NewFile() = default;
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Makes the file in the folder (a descriptor of it; folderPath names it for the clean-up of an
    // immediate end): unnamed where the system allows it, else under a hidden name of its own,
    // made exclusively. The mode is 0666 less the umask. False with errno.
    bool make(int folder, const std::string& folderPath);
    // Fills the file through fill (signals held, see WriteSignalsHeld), then flushes and syncs
    // it; false with the reason.
    bool fill(const FileFiller& fill, std::string& reason);
    // Gives the file the name in the folder; never replaces anything, never follows a link.
    Claim claim(const std::string& name);
    // Gives the file the name in place of what is there: nothing, or a regular file of ours
    // (another user's file, a folder or anything else is refused). False with the reason.
    bool replace(const std::string& name, std::string& reason);
    // Whether the name in the folder is this file.
    bool isAt(const std::string& name) const;
    // Takes a name claimed back, if it is still this file's.
    void unclaim(const std::string& name);

  private:
    bool linkTo(const std::string& name);
    void dropStaging();

    int folder_ = -1; // not ours to close
    int fd_ = -1;
    std::string folderPath_;
    std::string staging_; // the hidden name where the file cannot be made unnamed
    bool cleanupPushed_ = false;
    struct stat info_ {};
};

} // namespace host
