// The real program's captures and recordings at odd paths: FIFOs, devices, standard output into a
// pipe, long names, folders, the same file twice, files that cannot be written (status 3), and
// recordings that last as long as the run.
#include "tests/e2e/ci_environment.h"
#include "tests/support/child_process.h"
#include "tests/support/fd_drain.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

mode_t typeOf(const fs::path& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

// The sum of the delays of a GIF's frames, in centiseconds, from its graphic control blocks.
long totalDelayCs(const std::string& gif, int& frames) {
    long total = 0;
    frames = 0;
    for (std::size_t at = gif.find("\x21\xf9\x04", 13);
         at != std::string::npos && at + 6 < gif.size(); at = gif.find("\x21\xf9\x04", at + 8)) {
        total += static_cast<unsigned char>(gif[at + 4]) | static_cast<unsigned char>(gif[at + 5])
                                                               << 8;
        ++frames;
    }
    return total;
}

class LimitsFiles : public testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(folder.empty()) << "no scratch folder"; }

    struct Run {
        int status = -1;
        std::string err;
    };
    // Runs ripplex headless in the folder with the settings given (no capture unless given),
    // standard output to stdout.txt; standard error read back and the file removed.
    // Before the program: a shell's commands that it then replaces itself with (limits), and the
    // program's arguments.
    Run run(std::vector<std::string> env, const std::string& keys = "+3 esc",
            const std::string& shellFirst = "", const std::vector<std::string>& args = {}) {
        env.push_back("RIPPLEX_DISPLAY=none");
        env.push_back("RIPPLEX_KEYS=" + keys);
        std::vector<std::string> argv = {RIPPLEX_BINARY};
        if (!shellFirst.empty()) {
            argv = {"/bin/sh", "-c", shellFirst + "; exec \"$0\" \"$@\"", RIPPLEX_BINARY};
        }
        argv.insert(argv.end(), args.begin(), args.end());
        const pid_t pid = ripplex::spawnProgram(argv, env, folder);
        Run result;
        std::optional<int> status = ripplex::waitFor(pid, 60s);
        if (!status) {
            ripplex::killAndReap(pid);
            ADD_FAILURE() << "ripplex did not end";
        }
        result.status = status.value_or(-1);
        result.err = ripplex::readWhole(folder / "stderr.txt");
        fs::remove(folder / "stderr.txt");
        fs::remove(folder / "stdout.txt");
        return result;
    }

    // A character device made here: /dev/null's (1, 3) or /dev/full's (1, 7). False (the test
    // skipped, or failed under continuous integration) when this process may not make one.
    bool makeDevice(const std::string& name, unsigned minor) {
        if (mknod((folder / name).c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0) {
            return true;
        }
        toolUnavailable("making a character device needs the super-user");
        return false;
    }

    ScratchDir scratch;
    const fs::path folder = scratch.path();
};

// The paced run whose capture and recording are the same bytes every time.
const std::vector<std::string> PACED = {"RIPPLEX_FPS=1000"};
const char* PACED_KEYS = "+20 esc";

TEST_F(LimitsFiles, FifosWithAReaderGetTheBytesOfRegularFiles) {
    std::vector<std::string> env = PACED;
    env.insert(env.end(), {"RIPPLEX_CAPTURE=plain.png", "RIPPLEX_RECORD=plain.gif"});
    ASSERT_EQ(run(env, PACED_KEYS).status, 1);
    ASSERT_EQ(mkfifo((folder / "cap.fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((folder / "rec.fifo").c_str(), 0600), 0);
    int capture = open((folder / "cap.fifo").c_str(), O_RDONLY | O_NONBLOCK);
    int recording = open((folder / "rec.fifo").c_str(), O_RDONLY | O_NONBLOCK);
    std::future<std::string> captured = drainDescriptor(capture);
    std::future<std::string> recorded = drainDescriptor(recording);
    env = PACED;
    env.insert(env.end(), {"RIPPLEX_CAPTURE=cap.fifo", "RIPPLEX_RECORD=rec.fifo"});
    Run fifo = run(env, PACED_KEYS);
    EXPECT_EQ(fifo.status, 1);
    EXPECT_EQ(fifo.err, "");
    EXPECT_TRUE(captured.get() == ripplex::readWhole(folder / "plain.png"));
    EXPECT_TRUE(recorded.get() == ripplex::readWhole(folder / "plain.gif"));
    close(capture);
    close(recording);
    EXPECT_EQ(typeOf(folder / "cap.fifo"), static_cast<mode_t>(S_IFIFO));
    EXPECT_EQ(typeOf(folder / "rec.fifo"), static_cast<mode_t>(S_IFIFO));
}

TEST_F(LimitsFiles, CharacterDevicesAreWrittenInPlace) {
    if (!makeDevice("null", 3) || !makeDevice("full", 7)) {
        return;
    }
    Run null = run({"RIPPLEX_CAPTURE=null", "RIPPLEX_RECORD=null"});
    EXPECT_EQ(null.status, 1);
    EXPECT_EQ(null.err, "");
    Run full = run({"RIPPLEX_CAPTURE=full", "RIPPLEX_RECORD=full"});
    EXPECT_EQ(full.status, 3);
    EXPECT_EQ(full.err, "ripplex: cannot write capture \"full\": No space left on device\n"
                        "ripplex: cannot write recording \"full\": No space left on device\n");
    EXPECT_EQ(typeOf(folder / "null"), static_cast<mode_t>(S_IFCHR));
    EXPECT_EQ(typeOf(folder / "full"), static_cast<mode_t>(S_IFCHR));
}

TEST_F(LimitsFiles, StandardOutputGetsTheCaptureWhereItStands) {
    std::vector<std::string> env = PACED;
    env.insert(env.end(), {"RIPPLEX_CAPTURE=plain.png", "RIPPLEX_RECORD=plain.gif"});
    ASSERT_EQ(run(env, PACED_KEYS).status, 1);
    const std::string expected =
        ripplex::readWhole(folder / "plain.png") + ripplex::readWhole(folder / "plain.gif");
    for (const char* path : {"/dev/stdout", "/proc/self/fd/1"}) {
        env = PACED;
        env.insert(env.end(),
                   {std::string("RIPPLEX_CAPTURE=") + path, std::string("RIPPLEX_RECORD=") + path,
                    std::string("RIPPLEX_KEYS=") + PACED_KEYS, "RIPPLEX_DISPLAY=none"});
        const int status = ripplex::runTool(
            {"sh", "-c", "{ \"$0\"; echo $? > status.txt; } | wc -c > count.txt", RIPPLEX_BINARY},
            env, folder.string());
        EXPECT_EQ(status, 0) << path;
        EXPECT_EQ(ripplex::readWhole(folder / "status.txt"), "1\n") << path;
        EXPECT_EQ(std::stoul("0" + ripplex::readWhole(folder / "count.txt")), expected.size())
            << path;
        ripplex::runTool({"sh", "-c", "\"$0\" | cat > piped.bin", RIPPLEX_BINARY}, env,
                         folder.string());
        EXPECT_TRUE(ripplex::readWhole(folder / "piped.bin") == expected) << path;
        EXPECT_EQ(ripplex::readWhole(folder / "stderr.txt"), "") << path;
        fs::remove(folder / "stderr.txt");
    }
    // Standard output on a file (`>> log`): the capture goes where the shell's descriptor
    // stands, after what was there and what the program printed; the file is not replaced.
    std::ofstream(folder / "log.bin") << "header\n";
    const ino_t inode = fs::status(folder / "log.bin").type() == fs::file_type::regular
                            ? [&] { struct stat info; stat((folder / "log.bin").c_str(), &info); return info.st_ino; }()
                            : 0;
    env = {"RIPPLEX_DISPLAY=none", "RIPPLEX_KEYS=+3 esc", "RIPPLEX_CAPTURE=/dev/stdout"};
    ASSERT_EQ(ripplex::runTool({"sh", "-c", "\"$0\" -ci >> log.bin", RIPPLEX_BINARY}, env,
                               folder.string()),
              1);
    env.back() = "RIPPLEX_CAPTURE=ci.png";
    ASSERT_EQ(
        ripplex::runTool({"sh", "-c", "\"$0\" -ci > ci.txt", RIPPLEX_BINARY}, env, folder.string()),
        1);
    EXPECT_TRUE(ripplex::readWhole(folder / "log.bin") ==
                "header\n" + ripplex::readWhole(folder / "ci.txt") +
                    ripplex::readWhole(folder / "ci.png"))
        << "standard output's file holds " << ripplex::readWhole(folder / "log.bin").size()
        << " bytes";
    struct stat after;
    ASSERT_EQ(stat((folder / "log.bin").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, inode) << "the file behind standard output was replaced";
    // /dev/stdout is still the system's link.
    if (typeOf("/dev/stdout") != S_IFLNK) {
        fs::remove("/dev/stdout");
        fs::create_symlink("/proc/self/fd/1", "/dev/stdout");
        ADD_FAILURE() << "/dev/stdout was replaced (restored now)";
    }
}

TEST_F(LimitsFiles, CaptureAndRecordingNamingOneFileAreRefused) {
    fs::create_directory(folder / "sub");
    fs::create_directory_symlink(folder / "sub", folder / "linked");
    fs::create_symlink("sub/x.gif", folder / "link.gif");
    fs::create_symlink("sub/new.gif", folder / "dangling.gif");
    std::ofstream(folder / "sub" / "x.gif") << "old";
    const std::string abs = (folder / "sub" / "x.gif").string();
    const std::pair<std::string, std::string> same[] = {
        {"sub/x.gif", "sub/x.gif"},         {"./sub/x.gif", "sub/x.gif"},
        {"sub/../sub/x.gif", "sub//x.gif"}, {abs, "sub/x.gif"},
        {"link.gif", "sub/x.gif"},          {"linked/x.gif", abs},
        {"dangling.gif", "linked/new.gif"}, {"sub/absent.png", "linked/absent.png"},
        {"sub/fifo", "linked/fifo"}, // its reader would take the capture's end as the stream's
    };
    ASSERT_EQ(mkfifo((folder / "sub" / "fifo").c_str(), 0600), 0);
    for (const auto& [capture, record] : same) {
        Run refused = run({"RIPPLEX_CAPTURE=" + capture, "RIPPLEX_RECORD=" + record});
        EXPECT_EQ(refused.status, 2) << capture << " " << record;
        EXPECT_EQ(refused.err, "ripplex: RIPPLEX_CAPTURE=\"" + capture +
                                   "\" and RIPPLEX_RECORD=\"" + record + "\" name the same file\n")
            << capture << " " << record;
        EXPECT_EQ(ripplex::readWhole(folder / "sub" / "x.gif"), "old");
        EXPECT_EQ(fs::directory_entry(folder / "sub" / "new.gif").exists(), false);
    }
    // Different names in one folder, and one stream taking both in turn, are no conflict.
    Run apart = run({"RIPPLEX_CAPTURE=sub/x.png", "RIPPLEX_RECORD=sub/x.gif"});
    EXPECT_EQ(apart.status, 1);
    EXPECT_EQ(ripplex::readWhole(folder / "sub" / "x.png").substr(1, 3), "PNG");
    EXPECT_EQ(ripplex::readWhole(folder / "sub" / "x.gif").substr(0, 3), "GIF");
    std::string null = "/dev/null";
    if (getuid() == 0) { // the system's device is not put at risk
        ASSERT_EQ(mknod((folder / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        null = "null";
    }
    Run discarded = run({"RIPPLEX_CAPTURE=" + null, "RIPPLEX_RECORD=" + null});
    EXPECT_EQ(discarded.status, 1);
    EXPECT_EQ(discarded.err, "");
}

TEST_F(LimitsFiles, LongNamesAreWritten) {
    const std::string name = std::string(246, 'l') + ".png";
    Run run250 = run({"RIPPLEX_CAPTURE=" + name, "RIPPLEX_RECORD=" + std::string(255, 'g')});
    EXPECT_EQ(run250.status, 1);
    EXPECT_EQ(run250.err, "");
    EXPECT_EQ(ripplex::readWhole(folder / name).substr(1, 3), "PNG");
    EXPECT_EQ(ripplex::readWhole(folder / std::string(255, 'g')).substr(0, 3), "GIF");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

TEST_F(LimitsFiles, AFileAskedForAndNotWrittenEndsWithStatus3) {
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    std::string full = "/dev/full";
    if (getuid() == 0) { // the system's device is not put at risk
        ASSERT_EQ(mknod((folder / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
        full = "full";
    }
    struct Case {
        std::vector<std::string> env;
        std::string err;
    };
    const Case cases[] = {
        {{"RIPPLEX_CAPTURE=missing/x.png"},
         "ripplex: cannot write capture \"missing/x.png\": No such file or directory\n"},
        {{"RIPPLEX_CAPTURE=."}, "ripplex: cannot write capture \".\": Is a directory\n"},
        {{"RIPPLEX_CAPTURE=.."}, "ripplex: cannot write capture \"..\": Is a directory\n"},
        {{"RIPPLEX_CAPTURE=new/"}, "ripplex: cannot write capture \"new/\": Is a directory\n"},
        {{"RIPPLEX_CAPTURE=fifo"},
         "ripplex: cannot write capture \"fifo\": no reader on the FIFO\n"},
        {{"RIPPLEX_RECORD=" + full},
         "ripplex: cannot write recording \"" + full + "\": No space left on device\n"},
        {{"RIPPLEX_RECORD=x.gif"}, ""}, // written: the program's own status
    };
    for (const Case& c : cases) {
        Run failed = run(c.env);
        EXPECT_EQ(failed.status, c.err.empty() ? 1 : 3) << c.env[0];
        EXPECT_EQ(failed.err, c.err) << c.env[0];
    }
    EXPECT_EQ(typeOf(folder / "fifo"), static_cast<mode_t>(S_IFIFO));
}

// Under a file-size limit (ulimit -f) a file too large for it fails as a full disk does: no
// signal ends the process, the files that fit are written, nothing is left half-written.
TEST_F(LimitsFiles, AFileSizeLimitFailsTheWriteWithStatus3) {
    const std::vector<std::string> env = {"RIPPLEX_CAPTURE=x.png", "RIPPLEX_RECORD=r.gif",
                                          "RIPPLEX_KEYLOG=k.keys"};
    Run limited = run(env, "+3 esc", "ulimit -f 2"); // 1024 bytes: the key log fits
    EXPECT_EQ(limited.status, 3);
    EXPECT_EQ(limited.err, "ripplex: cannot write capture \"x.png\": File too large\n"
                           "ripplex: cannot write recording \"r.gif\": File too large\n");
    EXPECT_EQ(ripplex::readWhole(folder / "k.keys"), "+3 esc\n");
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) {
        left.insert(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::set<std::string>{"k.keys"});

    // Standard output to a file beyond the limit: cut there, as on a full disk; the run goes on
    // to its own end and writes its files.
    Run cut = run({"RIPPLEX_KEYLOG=k.keys"}, "+3 esc", "ulimit -f 2; exec >out.txt", {"-ci"});
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.err, "");
    // Of its 13,942 bytes, 1024 (dash's 512-byte blocks) or 2048 (bash's 1024-byte ones).
    const auto size = fs::file_size(folder / "out.txt");
    EXPECT_TRUE(size == 1024u || size == 2048u) << size;
    EXPECT_EQ(ripplex::readWhole(folder / "k.keys"), "+3 esc\n");
}

TEST_F(LimitsFiles, ARecordingLastsAsLongAsTheRun) {
    struct Case {
        int fps;
        int passes;
    };
    for (const Case c : {Case{200, 400}, Case{30, 150}}) {
        Run paced = run({"RIPPLEX_RECORD=paced.gif", "RIPPLEX_FPS=" + std::to_string(c.fps)},
                        "+" + std::to_string(c.passes) + " esc");
        ASSERT_EQ(paced.status, 1) << paced.err;
        int frames = 0;
        const double expected = c.passes * 100.0 / c.fps;
        EXPECT_NEAR(totalDelayCs(ripplex::readWhole(folder / "paced.gif"), frames), expected,
                    expected / 100)
            << c.fps << " passes a second";
        EXPECT_GT(frames, 10);
    }
    // Unpaced, the measured time: never more than the whole life of the process.
    const auto start = std::chrono::steady_clock::now();
    Run unpaced = run({"RIPPLEX_RECORD=unpaced.gif", "RIPPLEX_FPS=0"}, "+300 esc");
    const double lifeCs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 100;
    ASSERT_EQ(unpaced.status, 1) << unpaced.err;
    int frames = 0;
    const long total = totalDelayCs(ripplex::readWhole(folder / "unpaced.gif"), frames);
    EXPECT_GT(frames, 0);
    EXPECT_LE(total, lifeCs * 1.01);
}

} // namespace
