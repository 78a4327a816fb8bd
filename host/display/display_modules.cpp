// The displays loaded from their modules, only when that display is chosen. Modules are looked
// for in one place only, found from the program's own file: the build tree's module folder
// beside it, or else the installed one (RIPPLEX_BUILD_MODULE_FOLDER and
// RIPPLEX_INSTALLED_MODULE_FOLDER, relative to the program's folder, from
// host/display/CMakeLists.txt); never through the environment, the search path or the current
// folder.
#include "host/display/display_module.h"
#include "host/display/private/displays.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace host {

namespace {

// The folder of the program's own file, symbolic links resolved; empty with the reason when
// the kernel does not tell.
std::string programFolder(std::string& error) {
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
        error = std::string("cannot find the program's own file: /proc/self/exe: ") +
                (length < 0 ? std::strerror(errno) : "no usable path");
        return {};
    }
    path.resize(static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/') + 1);
}

bool isFolder(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The module's path: in the first of the two folders that exists, else in the installed one.
std::string modulePath(const char* file, std::string& error) {
    const std::string folder = programFolder(error);
    if (folder.empty()) {
        return {};
    }
    const std::string built = folder + RIPPLEX_BUILD_MODULE_FOLDER;
    return (isFolder(built) ? built : folder + RIPPLEX_INSTALLED_MODULE_FOLDER) + "/" + file;
}

// Why the file or folder opened as fd (named path in messages) may not give code to this
// process: someone other than root, its user or the owner of the program's own file could have
// put it there, or could change it (writable by anyone, or by a group that is neither root's nor
// the process's own). Empty when it may.
std::string untrusted(int fd, const std::string& path) {
    struct stat status;
    if (fstat(fd, &status) != 0) {
        return path + ": " + std::strerror(errno);
    }
    struct stat program;
    const bool programsOwner =
        stat("/proc/self/exe", &program) == 0 && status.st_uid == program.st_uid;
    if (status.st_uid != 0 && status.st_uid != geteuid() && !programsOwner) {
        return path + ": owned by another user";
    }
    if ((status.st_mode & S_IWOTH) != 0) {
        return path + ": writable by anyone";
    }
    if ((status.st_mode & S_IWGRP) != 0 && status.st_gid != 0 && status.st_gid != getegid()) {
        return path + ": writable by the group " + std::to_string(status.st_gid);
    }
    return {};
}

// Why the library open as fd would fault as it is mapped: a part the loader maps lies beyond
// the file's end (a copy cut short), which the loader does not check. Empty when every part is
// within the file, or when the file is no library of this machine's kind (dlopen says why).
std::string cutShort(int fd, const std::string& path) {
    struct stat status;
    ElfW(Ehdr) header;
    if (fstat(fd, &status) != 0 || pread(fd, &header, sizeof header, 0) != sizeof header ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) ||
        header.e_phentsize != sizeof(ElfW(Phdr))) {
        return {};
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    std::uint64_t needed = 0;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) part;
        if (pread(fd, &part, sizeof part, static_cast<off_t>(header.e_phoff + i * sizeof part)) !=
            sizeof part) {
            break; // the loader reads the headers itself and says so
        }
        if (part.p_type == PT_LOAD) {
            needed = std::max<std::uint64_t>(needed, part.p_offset + part.p_filesz);
        }
    }
    if (needed <= size) {
        return {};
    }
    return path + ": cut short (" + std::to_string(size) + " bytes, its loaded parts need " +
           std::to_string(needed) + ")";
}

// A descriptor that closes itself unless kept.
struct OpenFile {
    int fd;
    explicit OpenFile(int descriptor) : fd(descriptor) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
        if (fd >= 0) {
            close(fd);
        }
    }
    void keep() { fd = -1; }
};

// The process's folder in /proc by its number there, which /proc/self leads to: in a PID
// namespace of its own whose /proc is the outer one's (unshare --pid --fork), getpid() gives
// another process's number there. /proc/self itself where that cannot be read.
std::string procEntry() {
    char number[32];
    const ssize_t length = readlink("/proc/self", number, sizeof number - 1);
    return length > 0 ? "/proc/" + std::string(number, static_cast<std::size_t>(length))
                      : "/proc/self";
}

// The module loaded now with every symbol bound; null with the reason (dlerror's, or why the
// file is no module this program may load). The folder and the file are each opened once and
// every check is made on what was opened; the loader then maps that same open file, so nothing
// can be put in its place between the checks and the load. The loader knows the module by the
// name /proc/<pid>/fd/<n> (its number as /proc knows it), and the descriptor stays open for the
// process's life, so that a debugger finds the module's file by that name too.
void* loadLibrary(const std::string& path, std::string& error) {
    const std::size_t slash = path.rfind('/');
    const std::string folderPath = path.substr(0, slash);
    const OpenFile folder(open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    error = untrusted(folder.fd, folderPath);
    if (!error.empty()) {
        return nullptr;
    }
    // Non-blocking, so that a FIFO in the module's place opens at once and is refused below.
    OpenFile file(openat(folder.fd, path.c_str() + slash + 1, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.fd < 0) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat status;
    if (fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = path + ": not a regular file";
        return nullptr;
    }
    error = untrusted(file.fd, path);
    if (error.empty()) {
        error = cutShort(file.fd, path);
    }
    if (!error.empty()) {
        return nullptr;
    }
    const std::string opened = procEntry() + "/fd/" + std::to_string(file.fd);
    void* module = dlopen(opened.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module != nullptr) {
        file.keep();
    } else {
        // The loader names what it opened; the message names the module.
        std::string reason = dlerror();
        if (reason.rfind(opened, 0) == 0) {
            reason.replace(0, opened.size(), path);
        }
        error = reason;
    }
    return module;
}

// The module record of the display named name when it is of this build (interface and
// version match) and is that display's.
const DisplayModule* loadModule(const char* name, std::string& error) {
    const char* entry = DISPLAY_MODULE_ENTRY;
    const std::string path = modulePath((std::string(name) + ".so").c_str(), error);
    void* library = path.empty() ? nullptr : loadLibrary(path, error);
    if (library == nullptr) {
        return nullptr;
    }
    void* found = dlsym(library, entry);
    if (found == nullptr) {
        error = path + ": undefined symbol: " + entry;
        dlclose(library);
        return nullptr;
    }
    const DisplayModule* module = reinterpret_cast<const DisplayModule* (*)()>(found)();
    const char* version = module != nullptr && module->version != nullptr ? module->version : "";
    if (module == nullptr || module->interface != DISPLAY_MODULE_INTERFACE ||
        std::strcmp(version, RIPPLEX_VERSION) != 0) {
        error = path + ": from another build of ripplex (";
        error += module == nullptr ? std::string("no module record")
                                   : "version " + std::string(version) + ", interface " +
                                         std::to_string(module->interface);
        error += std::string("; this is version ") + RIPPLEX_VERSION + ", interface " +
                 std::to_string(DISPLAY_MODULE_INTERFACE) + ")";
        dlclose(library);
        return nullptr;
    }
    if (module->name == nullptr || std::strcmp(module->name, name) != 0) {
        error = path + ": the module of another display (" +
                (module->name != nullptr ? std::string(module->name) : std::string("unnamed")) +
                ")";
        dlclose(library);
        return nullptr;
    }
    if (module->make == nullptr) {
        error = path + ": no maker in its module record";
        dlclose(library);
        return nullptr;
    }
    return module;
}

} // namespace

// A module, once loaded, stays loaded and is not looked for again.
const DisplayModule* displayModule(const char* name, std::string& error) {
    const auto displays = displayList();
    static std::vector<const DisplayModule*> loaded(displays.size());
    std::size_t slot = 0;
    while (slot < displays.size() && std::strcmp(displays[slot]->name, name) != 0) {
        ++slot;
    }
    if (slot >= displays.size()) {
        error = std::string("no ") + name + " display in this build";
        return nullptr;
    }
    if (loaded[slot] == nullptr) {
        loaded[slot] = loadModule(name, error);
    }
    return loaded[slot];
}

} // namespace host
