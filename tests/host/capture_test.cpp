/*
 * Checks how the mode 13h screen and its DAC palette become an indexed PNG at plain paths, through
 * links, into streams and at program exit. Typically a test draws a pattern into the machine, has
 * the host code write it, and compares the decoded result with the machine's live state, so
 * nothing may change the machine in between. Many tests also compare the exact folder listing,
 * which catches temporary files left over. The exit tests run pcExit in a child process and see
 * only its status, its stderr and its files.
 */
#include "host/media/capture.h"
#include "host/media/png_write.h"
#include "host/media/screen_colours.h"
#include "host/media/screenshot.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "process/signals.h"
#include "tests/support/fd_drain.h"
#include "tests/support/fresh_machine.h"
#include "tests/support/png_read.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Capture = FreshMachine;

std::string contents(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A screen with a pattern in frame memory and two reprogrammed DAC entries.
void drawPattern() {
    pcSetVideoMode(PC_MODE_13H);
    std::uint8_t* screen = pcFrameMemory();
    for (std::size_t i = 0; i < PC_FRAME_BYTES; ++i) {
        // Steps of 7 along a row, plus 1 for each row, make shifted pixels or rows show: pixel 1
        // gets 7, and pixel 320, the first of row 1, gets (2240 + 1) & 0xFF = 193.
        screen[i] = static_cast<std::uint8_t>((i * 7 + i / 320) & 0xFF);
    }
    // The DAC takes red, green and blue in turn and moves to the next entry after the third, so
    // one index write serves entries 200 (1, 32, 63) and 201 (21, 42, 0).
    pcOutPort(PC_PORT_DAC_WRITE_INDEX, 200);
    for (std::uint8_t v : {1, 32, 63, 21, 42, 0}) {
        pcOutPort(PC_PORT_DAC_DATA, v);
    }
}

// Compares the file with the current frame memory and DAC, not with a stored picture. Its ASSERTs
// leave only this helper; the calling test goes on.
void expectScreenIn(const std::string& path) {
    IndexedPng png;
    std::string error;
    ASSERT_TRUE(readIndexedPng(path, png, error)) << error;
    EXPECT_EQ(png.width, 320);
    EXPECT_EQ(png.height, 200);
    // Settled first, as std::equal reads one frame byte for each decoded index.
    ASSERT_EQ(png.indices.size(), PC_FRAME_BYTES);
    EXPECT_TRUE(std::equal(png.indices.begin(), png.indices.end(), pcFrameMemory()));
    ASSERT_EQ(png.paletteSize, 256);
    for (int i = 0; i < 768; ++i) {
        ASSERT_EQ(png.palette[i], host::expandLevel(pc::dacTable()[i])) << "component " << i;
    }
}

TEST_F(Capture, ScreenBecomesAnIndexedPngWithTheWholeDac) {
    ScratchDir dir;
    drawPattern();
    std::string path = dir.file("screen.png");
    std::string reason;
    ASSERT_TRUE(host::writeScreenImage(path, reason)) << reason;
    expectScreenIn(path);
    // Spot checks of the 6-bit to 8-bit expansion: entries 200, 201 and the default entry 1.
    IndexedPng png;
    std::string error;
    ASSERT_TRUE(readIndexedPng(path, png, error));
    using Rgb = std::array<int, 3>;
    auto rgb = [&](int i) {
        return Rgb{png.palette[i * 3], png.palette[i * 3 + 1], png.palette[i * 3 + 2]};
    };
    // Levels 0 to 63 are stretched over 0 to 255, so 63 gives 255 and not the 252 of a plain
    // multiplication by 4, and 32 gives 130 instead of 128.
    EXPECT_EQ(rgb(200), (Rgb{4, 130, 255}));
    EXPECT_EQ(rgb(201), (Rgb{85, 170, 0}));
    EXPECT_EQ(rgb(1), (Rgb{0, 0, 170}));
    EXPECT_EQ(dir.names(), (std::set<std::string>{"screen.png"}));
}

TEST_F(Capture, NewFileGetsTheUsualModeAndReplacesAnOldOne) {
    ScratchDir dir;
    std::string path = dir.file("out.png");
    std::ofstream(path) << "old";
    chmod(path.c_str(), 0600);
    drawPattern();
    // With this mask a newly created file gets 0666 & ~027 = 0640, while 0600 would mean that the
    // old file's mode was kept. The mask belongs to the whole process, so it is put back before an
    // ASSERT can leave the test.
    mode_t old = umask(027);
    std::string reason;
    bool written = host::writeScreenImage(path, reason);
    umask(old);
    ASSERT_TRUE(written) << reason;
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    expectScreenIn(path);
}

bool isLink(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

TEST_F(Capture, LinksAreFollowedToTheFileTheyLeadToAndStayLinks) {
    ScratchDir here, there;
    std::filesystem::create_directory(there.path() / "sub");
    std::ofstream(there.file("sub/target.png")) << "old";
    std::filesystem::create_directory_symlink(there.path(), here.path() / "folder");
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, std::string>> links; // name in here, link text
        std::string path;                                       // written, in here
        std::string target;                                     // what gets the picture
    };
    const Case cases[] = {
        {"to a file", {{"link.png", there.file("sub/target.png")}}, "link.png", "sub/target.png"},
        {"relative, through a linked folder",
         {{"link.png", "folder/sub/relative.png"}, {"folder/sub/relative.png", "target.png"}},
         "link.png",
         "sub/target.png"},
        {"dangling", {{"link.png", there.file("sub/new.png")}}, "link.png", "sub/new.png"},
    };
    drawPattern();
    for (const Case& c : cases) {
        // symlink fails on a name that exists, so the previous case's link goes first; remove
        // takes the link, not its target, and accepts a missing name. In the relative case the
        // second link is made through "folder" and lands in sub, where its text "target.png" is
        // resolved.
        for (const auto& [name, text] : c.links) {
            std::filesystem::remove(here.path() / name);
            ASSERT_EQ(symlink(text.c_str(), here.file(name).c_str()), 0) << c.label;
        }
        std::string reason;
        ASSERT_TRUE(host::writeScreenImage(here.file(c.path), reason)) << c.label << ": " << reason;
        for (const auto& link : c.links) {
            EXPECT_TRUE(isLink(here.file(link.first))) << c.label << ": " << link.first;
        }
        expectScreenIn(there.file(c.target));
        // The temporary file was beside the target, and is gone.
        EXPECT_EQ(here.names(), (std::set<std::string>{"folder", "link.png"})) << c.label;
        // Only dot names are looked for, because sub keeps the pictures and links of earlier
        // cases.
        for (const auto& entry : std::filesystem::directory_iterator(there.path() / "sub")) {
            EXPECT_NE(entry.path().filename().string()[0], '.') << c.label;
        }
    }
}

TEST_F(Capture, NamesOfAnyLegalLengthCanBeWritten) {
    ScratchDir dir;
    drawPattern();
    // 255 bytes is the usual limit for one file name on Linux, so a temporary name made by
    // lengthening the target's name would not fit.
    for (std::size_t length : {250u, 255u}) {
        std::string name(length - 4, 'n');
        name += ".png";
        std::string reason;
        ASSERT_TRUE(host::writeScreenImage(dir.file(name), reason)) << length << ": " << reason;
        expectScreenIn(dir.file(name));
        EXPECT_EQ(dir.names(), (std::set<std::string>{name}));
        std::filesystem::remove(dir.path() / name);
    }
}

// The caller owns the returned descriptor; -1 means that bind or listen failed. Closing it leaves
// the socket's name in the folder, so the test still expects "sock" at the end.
int listeningSocket(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 1) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Does not follow a final link, so a link to a FIFO counts as a link. A path that cannot be
// examined gives 0.
mode_t typeOf(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

TEST_F(Capture, StreamsAreWrittenInPlaceNeverReplaced) {
    ScratchDir dir;
    drawPattern();
    std::string reason;
    ASSERT_TRUE(host::writeScreenImage(dir.file("regular.png"), reason)) << reason;
    const std::string expected = contents(dir.file("regular.png"));
    const std::string fifo = dir.file("fifo"), link = dir.file("link"), sock = dir.file("sock");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink(fifo.c_str(), link.c_str()), 0);
    const int listening = listeningSocket(sock);
    ASSERT_GE(listening, 0) << std::strerror(errno);

    struct Case {
        const char* label;
        std::string path;
        std::function<int()> openReader; // before the write
        std::string node;                // what must still be of its kind afterwards
        mode_t type;
    };
    // Set only by the standard output case, to the socket end that replaces descriptor 1 during
    // the write. Otherwise it is -1, which tells the loop not to redirect.
    int ownEnd = -1;
    // The FIFO readers use O_NONBLOCK, as a plain read-only open would wait for a writer that
    // comes later on this same thread. -2 means that there is no descriptor yet, because the
    // connection appears only during the write.
    const Case cases[] = {
        {"a FIFO", fifo, [&] { return open(fifo.c_str(), O_RDONLY | O_NONBLOCK); }, fifo, S_IFIFO},
        {"a link to a FIFO", link, [&] { return open(fifo.c_str(), O_RDONLY | O_NONBLOCK); }, link,
         S_IFLNK},
        {"a listening socket", sock, [&] { return -2; }, sock, S_IFSOCK},
        {"standard output, a socket", "/proc/self/fd/1",
         [&] {
             int pair[2];
             socketpair(AF_UNIX, SOCK_STREAM, 0, pair);
             ownEnd = pair[0];
             return pair[1];
         },
         "", 0},
    };
    for (const Case& c : cases) {
        int reader = c.openReader();
        std::future<std::string> got;
        if (reader == -2) { // the socket's connection, accepted as it comes
            // Accepting needs its own thread, since the write on this one makes the connection.
            // After 10 seconds without one the result is an empty string, so the comparison fails
            // instead of the test hanging.
            got = std::async(std::launch::async, [listening] {
                pollfd wait = {listening, POLLIN, 0};
                if (poll(&wait, 1, 10000) <= 0) {
                    return std::string(); // nobody connected
                }
                int connection = accept(listening, nullptr, nullptr);
                std::string bytes = drainDescriptor(connection).get();
                close(connection);
                return bytes;
            });
        } else {
            ASSERT_GE(reader, 0) << c.label;
            // Reading is set up before the write, so that a picture larger than the pipe or socket
            // buffer does not block the writer.
            got = drainDescriptor(reader);
        }
        int savedOut = -1;
        if (ownEnd >= 0) {
            // Text still buffered for the real standard output must leave now, or a later flush
            // could mix it with the picture.
            std::fflush(stdout);
            savedOut = dup(1);
            dup2(ownEnd, 1);
            close(ownEnd);
        }
        bool written = host::writeScreenImage(c.path, reason);
        // ownEnd is already closed, so restoring descriptor 1 closes the last writing end. Only
        // then does the reader see the end of the data, so this must come before got.get().
        if (savedOut >= 0) {
            dup2(savedOut, 1);
            close(savedOut);
            ownEnd = -1;
        }
        EXPECT_TRUE(written) << c.label << ": " << reason;
        EXPECT_TRUE(got.get() == expected) << c.label;
        if (reader >= 0) {
            close(reader);
        }
        if (!c.node.empty()) {
            EXPECT_EQ(typeOf(c.node), c.type) << c.label;
        }
    }
    close(listening);
    EXPECT_EQ(dir.names(), (std::set<std::string>{"regular.png", "fifo", "link", "sock"}));
}

TEST_F(Capture, AFifoWithNoReaderFailsAtOnce) {
    ScratchDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    drawPattern();
    std::string reason;
    // A blocking open for writing would wait here for a reader that never comes.
    EXPECT_FALSE(host::writeScreenImage(fifo, reason));
    EXPECT_EQ(reason, "no reader on the FIFO");
    EXPECT_EQ(typeOf(fifo), static_cast<mode_t>(S_IFIFO));
    EXPECT_EQ(dir.names(), (std::set<std::string>{"fifo"}));
}

TEST_F(Capture, FailuresGiveTheReasonAndLeaveNothingBehind) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.path() / "taken.png");
    drawPattern();
    struct Case {
        std::string path;
        // Empty where some reason is required but not its exact text.
        std::string reason;
    };
    // A path that names a folder is refused in several spellings, even where nothing exists yet:
    // "new/" must not become a file called "new".
    const Case cases[] = {
        {dir.file("missing/screen.png"), "No such file or directory"},
        {dir.file("taken.png"), "Is a directory"},
        {dir.file("taken.png/"), "Is a directory"},
        {dir.file("."), "Is a directory"},
        {dir.file("taken.png/.."), "Is a directory"},
        {dir.file("new/"), "Is a directory"},
        {"/proc/ripplex-capture.png", ""},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_FALSE(host::writeScreenImage(c.path, reason)) << c.path;
        EXPECT_FALSE(reason.empty()) << c.path;
        if (!c.reason.empty()) {
            EXPECT_EQ(reason, c.reason) << c.path;
        }
        EXPECT_EQ(dir.names(), (std::set<std::string>{"taken.png"})) << c.path;
        EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "taken.png")) << c.path;
    }
}

TEST_F(Capture, UnwritableFolderIsRefused) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind the super-user";
    }
    ScratchDir dir;
    std::filesystem::create_directory(dir.path() / "locked");
    chmod((dir.path() / "locked").c_str(), 0500);
    drawPattern();
    std::string reason;
    // An EXPECT and not an ASSERT, so that the folder's mode is put back even if the write
    // succeeds.
    EXPECT_FALSE(host::writeScreenImage(dir.file("locked/screen.png"), reason));
    EXPECT_EQ(reason, "Permission denied");
    chmod((dir.path() / "locked").c_str(), 0700);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "locked"));
}

TEST_F(Capture, PlainWriterTakesAnyIndexedPicture) {
    ScratchDir dir;
    const std::uint8_t pixels[6] = {0, 1, 2, 255, 254, 3};
    host::RgbPalette palette{};
    for (int i = 0; i < 768; ++i) {
        // 251 is no multiple of 3, so the components repeat out of step with the entries and
        // swapped or shifted ones show: entry 255 starts with 765 % 251 = 12.
        palette[i] = static_cast<std::uint8_t>(i % 251);
    }
    std::string reason;
    ASSERT_TRUE(host::writeIndexedPng(dir.file("small.png"), pixels, 3, 2, palette, reason));
    IndexedPng png;
    std::string error;
    ASSERT_TRUE(readIndexedPng(dir.file("small.png"), png, error)) << error;
    EXPECT_EQ(png.width, 3);
    EXPECT_EQ(png.height, 2);
    EXPECT_EQ(png.indices, (std::vector<std::uint8_t>(pixels, pixels + 6)));
    EXPECT_EQ(png.palette, palette);
    EXPECT_FALSE(host::writeIndexedPng(dir.file("empty.png"), pixels, 0, 2, palette, reason));
    EXPECT_EQ(dir.names(), (std::set<std::string>{"small.png"}));
}

TEST_F(Capture, ReaderReportsFilesItCannotRead) {
    ScratchDir dir;
    std::ofstream(dir.file("junk.png")) << "not a png";
    IndexedPng png;
    std::string error;
    EXPECT_FALSE(readIndexedPng(dir.file("junk.png"), png, error));
    EXPECT_NE(error.find("junk.png"), std::string::npos);
    EXPECT_FALSE(readIndexedPng(dir.file("absent.png"), png, error));
}

// Used as an exit handler. If it ran before the capture, the machine would be in text mode with a
// cleared frame, and the pattern would be lost.
void restoreText() {
    pcSetVideoMode(PC_MODE_TEXT);
    std::fill(pcFrameMemory(), pcFrameMemory() + PC_FRAME_BYTES, 0);
}

TEST_F(Capture, ExitInMode13hWritesTheScreenBeforeTheHandlers) {
    ScratchDir dir;
    std::string path = dir.file("exit.png");
    drawPattern();
    // The block runs in a child process, so the handler and the cleared screen do not reach this
    // one. "^$" demands an empty stderr.
    EXPECT_EXIT(
        {
            host::setCapturePath(path);
            pcAtExit(restoreText);
            pcExit(1);
        },
        ::testing::ExitedWithCode(1), "^$");
    expectScreenIn(path); // this process still holds the same pattern
}

TEST_F(Capture, ExitInTextModeWritesNothing) {
    ScratchDir dir;
    std::string path = dir.file("text.png");
    EXPECT_EXIT(
        {
            host::setCapturePath(path);
            pcExit(4);
        },
        ::testing::ExitedWithCode(4), "^$");
    EXPECT_TRUE(dir.names().empty());
}

TEST_F(Capture, FailureAtExitIsOneLineAndGivesStatus3ButASignalKeepsItsOwn) {
    ScratchDir dir;
    // The folder does not exist, so the capture fails. Its name holds an escape byte, which the
    // message must show as the visible characters \x1b instead of sending it to the terminal.
    std::string path = dir.file("no\x1b[31mfolder/exit.png");
    EXPECT_EXIT(
        {
            pcSetVideoMode(PC_MODE_13H);
            host::setCapturePath(path);
            pcAtExit(restoreText);
            pcExit(5);
        },
        ::testing::ExitedWithCode(3),
        "^ripplex: cannot write capture \"[^\"\n]*no\\\\x1b\\[31mfolder/exit.png\": No such file "
        "or directory\n$");
    // SIGTERM gives 128 + 15 = 143, although the capture fails here too. Without the installed
    // handlers the signal would kill the child directly and ExitedWithCode could not match.
    EXPECT_EXIT(
        {
            pcSetVideoMode(PC_MODE_13H);
            host::setCapturePath(path);
            process::installSignalHandlers();
            std::raise(SIGTERM);
            pcCheckBreak();
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "cannot write capture");
    EXPECT_TRUE(dir.names().empty());
}

} // namespace
