// The window and terminal displays are modules the program loads only when that display is
// chosen, from one folder found from the program's own file. Each run here uses a copy of the
// program in a folder of its own, with such modules beside it as the case needs.
#include "host/display/display_module.h"
#include "tests/support/child_process.h"
#include "tests/support/display_reach.h"
#include "tests/support/emulator.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    int status = -1;
    std::string err;
};

// The copy of the program in dir, run headless-capable (no DISPLAY, standard input /dev/null).
ProgramRun runCopy(const ScratchDir& dir, const std::string& program,
                   const std::vector<std::string>& env) {
    ProgramRun run;
    const std::string errPath = dir.file("stderr.txt");
    std::remove(errPath.c_str());
    const pid_t pid = ripplex::spawnProgram({program}, env, dir.path().string(), -1, "/dev/null");
    std::optional<int> status = ripplex::waitFor(pid, std::chrono::seconds(30));
    if (!status) {
        ripplex::killAndReap(pid);
        ADD_FAILURE() << "ripplex did not end";
        return run;
    }
    run.status = *status;
    run.err = ripplex::readWhole(errPath);
    return run;
}

// A folder holding a copy of the program and, unless withModules is false, an empty
// ripplex-modules/ beside it.
struct ProgramCopy {
    ScratchDir dir;
    fs::path modules;
    std::string program;
    explicit ProgramCopy(bool withModules = true) {
        program = dir.file("ripplex");
        fs::copy_file(RIPPLEX_BINARY, program);
        modules = dir.path() / "ripplex-modules";
        if (withModules) {
            fs::create_directory(modules);
        }
    }
    void copyModule(const char* from, const char* as) { fs::copy_file(from, modules / as); }
    void writeModule(const char* as, const std::string& bytes) {
        std::ofstream(modules / as, std::ios::binary) << bytes;
    }
};

TEST(DisplayModules, TheProgramLinksNoDisplayLibrary) {
#if defined(RIPPLEX_UNDER_EMULATOR)
    GTEST_SKIP() << "under qemu-user the program is started through a launcher script, not a file "
                    "that can be copied or read as the program";
#endif
    FILE* pipe = popen("readelf -d '" RIPPLEX_BINARY "' 2>&1", "r");
    ASSERT_NE(pipe, nullptr);
    std::string dynamic;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        dynamic.append(buffer, n);
    }
    ASSERT_EQ(pclose(pipe), 0) << dynamic;
    ASSERT_NE(dynamic.find("(NEEDED)"), std::string::npos) << dynamic;
    for (const char* library : {"libSDL2", "libX11", "libchafa", "libglib"}) {
        EXPECT_EQ(dynamic.find(library), std::string::npos) << library << " in\n" << dynamic;
    }
}

// Whatever keeps a module from loading gives one line naming it and the reason, and the answer
// the program gives when that display cannot be opened: status 2 before the program runs.
const std::string OTHER_INTERFACE_REASON =
    ", interface " + std::to_string(host::DISPLAY_MODULE_INTERFACE + 1) + "; this is version";

TEST(DisplayModules, AModuleThatCannotBeLoadedIsNamedWithTheReason) {
#if defined(RIPPLEX_UNDER_EMULATOR)
    GTEST_SKIP() << "under qemu-user the program is started through a launcher script, not a file "
                    "that can be copied or read as the program";
#endif
    struct Case {
        const char* what;
        const char* display;
        void (*prepare)(ProgramCopy&);
        const char* path;    // the module named, relative to the copy's folder
        const char* reason;  // in the line
        bool asRoot = false; // the case needs root (to give a file to another user)
    };
    const Case cases[] = {
        {"no module folder", "window", [](ProgramCopy& copy) { fs::remove(copy.modules); },
         RIPPLEX_INSTALLED_MODULE_FOLDER "/window.so", "No such file or directory"},
        {"no module", "terminal", [](ProgramCopy&) {}, "ripplex-modules/terminal.so",
         "No such file or directory"},
        {"not a library", "window",
         [](ProgramCopy& copy) { copy.writeModule("window.so", std::string(4096, 'x')); },
         "ripplex-modules/window.so", "invalid ELF header"},
        {"an empty file", "window", [](ProgramCopy& copy) { copy.writeModule("window.so", ""); },
         "ripplex-modules/window.so", "file too short"},
        {"a module cut short", "window",
         [](ProgramCopy& copy) {
             std::ifstream in(RIPPLEX_WINDOW_MODULE, std::ios::binary);
             std::string start(2048, '\0');
             in.read(start.data(), static_cast<std::streamsize>(start.size()));
             copy.writeModule("window.so", start);
         },
         "ripplex-modules/window.so", "cut short (2048 bytes, its loaded parts need "},
        {"a device", "window",
         [](ProgramCopy& copy) { fs::create_symlink("/dev/zero", copy.modules / "window.so"); },
         "ripplex-modules/window.so", "not a regular file"},
        {"a folder", "window",
         [](ProgramCopy& copy) { fs::create_directory(copy.modules / "window.so"); },
         "ripplex-modules/window.so", "not a regular file"},
        {"a module anyone may replace", "window",
         [](ProgramCopy& copy) {
             copy.copyModule(RIPPLEX_WINDOW_MODULE, "window.so");
             fs::permissions(copy.modules / "window.so", fs::perms::others_write,
                             fs::perm_options::add);
         },
         "ripplex-modules/window.so", "writable by anyone"},
        {"a module folder anyone may fill", "window",
         [](ProgramCopy& copy) {
             copy.copyModule(RIPPLEX_WINDOW_MODULE, "window.so");
             fs::permissions(copy.modules, fs::perms::others_write, fs::perm_options::add);
         },
         "ripplex-modules", "writable by anyone"},
        {"a module owned by another user", "window",
         [](ProgramCopy& copy) {
             copy.copyModule(RIPPLEX_WINDOW_MODULE, "window.so");
             fs::path module = copy.modules / "window.so";
             ASSERT_EQ(chown(module.c_str(), 65534, 65534), 0);
         },
         "ripplex-modules/window.so", "owned by another user", true},
        {"a module another group may change", "window",
         [](ProgramCopy& copy) {
             copy.copyModule(RIPPLEX_WINDOW_MODULE, "window.so");
             fs::path module = copy.modules / "window.so";
             ASSERT_EQ(chown(module.c_str(), 0, 65534), 0);
             fs::permissions(module, fs::perms::group_write, fs::perm_options::add);
         },
         "ripplex-modules/window.so", "writable by the group 65534", true},
        {"a library with no entry point", "window",
         [](ProgramCopy& copy) { copy.copyModule(RIPPLEX_NO_ENTRY_MODULE, "window.so"); },
         "ripplex-modules/window.so", "undefined symbol: ripplexDisplayModule"},
        {"another display's module", "window",
         [](ProgramCopy& copy) { copy.copyModule(RIPPLEX_TERMINAL_MODULE, "window.so"); },
         "ripplex-modules/window.so", "the module of another display (terminal)"},
        {"a record without a maker", "window",
         [](ProgramCopy& copy) { copy.copyModule(RIPPLEX_NO_MAKER_MODULE, "window.so"); },
         "ripplex-modules/window.so", "no maker in its module record"},
        {"another version's module", "window",
         [](ProgramCopy& copy) { copy.copyModule(RIPPLEX_OTHER_VERSION_MODULE, "window.so"); },
         "ripplex-modules/window.so", "from another build of ripplex (version 0.0.0-other"},
        {"another interface's module", "window",
         [](ProgramCopy& copy) { copy.copyModule(RIPPLEX_OTHER_INTERFACE_MODULE, "window.so"); },
         "ripplex-modules/window.so", OTHER_INTERFACE_REASON.c_str()},
    };
    for (const Case& c : cases) {
        if (c.asRoot && geteuid() != 0) {
            continue; // only root can give a file away
        }
        ProgramCopy copy;
        c.prepare(copy);
        const ProgramRun run =
            runCopy(copy.dir, copy.program, {std::string("RIPPLEX_DISPLAY=") + c.display});
        const std::string start = std::string("ripplex: RIPPLEX_DISPLAY=\"") + c.display +
                                  "\": cannot load the " + c.display + " display (";
        const std::string module = copy.dir.file(c.path);
        EXPECT_EQ(run.status, 2) << c.what;
        EXPECT_EQ(run.err.rfind(start, 0), 0u) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(module), std::string::npos) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << c.what << ": " << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << c.what << ": " << run.err;
    }
}

// The automatic choice, where a graphical display may be in reach (a video driver named),
// says that the window's module is missing and goes on as where no window can be opened:
// headless here, the key script run to its end.
TEST(DisplayModules, TheAutomaticDisplayPassesOverAMissingModule) {
#if defined(RIPPLEX_UNDER_EMULATOR)
    GTEST_SKIP() << "under qemu-user the program is started through a launcher script, not a file "
                    "that can be copied or read as the program";
#endif
    ProgramCopy copy;
    const std::vector<std::string> env = {"RIPPLEX_DISPLAY=auto", "RIPPLEX_KEYS=esc",
                                          "SDL_VIDEODRIVER=nonexistent"};
    const ProgramRun run = runCopy(copy.dir, copy.program, env);
    const ProgramRun real = runCopy(copy.dir, RIPPLEX_BINARY, env);
    EXPECT_EQ(real.err, "");
    EXPECT_EQ(run.status, real.status);
    EXPECT_EQ(run.err.rfind("ripplex: cannot load the window display (", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

// A module is loaded only when its display is chosen, from beside the program's real file
// however the program was started (the dynamic linker's record of the files it loads shows it).
TEST(DisplayModules, AModuleIsLoadedFromBesideTheRealProgramOnlyWhenChosen) {
    ProgramCopy copy;
    copy.copyModule(RIPPLEX_TERMINAL_MODULE, "terminal.so");
    ScratchDir elsewhere;
    const std::string link = elsewhere.file("ripplex");
    fs::create_symlink(copy.program, link);
    // The module is opened beside the program's file and handed to the loader open, which then
    // names it /proc/<pid>/fd/<n>; its own library shows that it was loaded. No other folder
    // holds a terminal module.
    const std::string loaded = "file=libchafa.so.0 [0];  needed by /proc/";
    for (const std::string& program : {copy.program, link}) {
        const ProgramRun terminal =
            runCopy(copy.dir, program, {"RIPPLEX_DISPLAY=terminal", "LD_DEBUG=files"});
        EXPECT_EQ(terminal.status, 2) << program;
        EXPECT_NE(terminal.err.find(loaded), std::string::npos) << program << terminal.err;
        EXPECT_NE(terminal.err.find("\nripplex: RIPPLEX_DISPLAY=\"terminal\": standard input and "
                                    "output must both be a terminal\n"),
                  std::string::npos)
            << program << terminal.err;

        // Headless, asked for or chosen where no display is in reach: no module.
        for (const char* display : {"none", "auto"}) {
            if (std::string(display) == "auto" && ripplex::displayInReachWithoutX11()) {
                continue;
            }
            const ProgramRun headless = runCopy(
                copy.dir, program,
                {std::string("RIPPLEX_DISPLAY=") + display, "RIPPLEX_KEYS=esc", "LD_DEBUG=files"});
            EXPECT_NE(headless.err.find("libOSMesa"), std::string::npos) << display << headless.err;
            EXPECT_EQ(headless.err.find("dynamically loaded by"), std::string::npos)
                << display << headless.err;
            EXPECT_EQ(headless.err.find("libchafa"), std::string::npos) << display << headless.err;
        }
    }
}

// In a PID namespace of its own whose /proc is still the outer one's (unshare --pid --fork),
// the process's number names another process there: the module is still the one opened.
TEST(DisplayModules, AModuleLoadsInAPidNamespaceOfItsOwn) {
    ScratchDir dir;
    const pid_t probe = ripplex::spawnProgram({"/usr/bin/unshare", "--pid", "--fork", "true"}, {},
                                              dir.path().string(), -1, "/dev/null");
    const std::optional<int> probed = ripplex::waitFor(probe, std::chrono::seconds(10));
    if (probed != 0) {
        GTEST_SKIP() << "no PID namespace can be made here (unshare --pid needs the super-user)";
    }
    const pid_t pid =
        ripplex::spawnProgram({"/usr/bin/unshare", "--pid", "--fork", RIPPLEX_BINARY},
                              {"RIPPLEX_DISPLAY=terminal"}, dir.path().string(), -1, "/dev/null");
    const std::optional<int> status = ripplex::waitFor(pid, std::chrono::seconds(30));
    if (!status) {
        ripplex::killAndReap(pid);
    }
    EXPECT_EQ(status.value_or(-1), 2);
    EXPECT_EQ(ripplex::readWhole(dir.file("stderr.txt")),
              "ripplex: RIPPLEX_DISPLAY=\"terminal\": standard input and output must both be a "
              "terminal\n");
}

} // namespace
