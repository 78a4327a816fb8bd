// Files written into a folder another user can write: names that user put there beforehand, and
// that user (nobody) racing the program, swapping each hidden file made there for a link to a
// file of ours. Nothing of ours is ever written through their names or links, nothing not ours is
// replaced, and whatever is reported written is our own whole file.
#include "host/key_script/key_log.h"
#include "host/media/gif_recorder.h"
#include "host/media/key_recording.h"
#include "host/media/pictures_folder.h"
#include "host/media/screenshot.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "tests/support/fresh_machine.h"
#include "tests/support/gif_read.h"
#include "tests/support/hostile_user.h"
#include "tests/support/png_read.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string contents(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Whether path is a regular file of ours (not a link).
bool ourFile(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid();
}

class HostileFiles : public FreshMachine {
  protected:
    void SetUp() override {
        FreshMachine::SetUp();
        const std::string why = whyNoOtherUser(uid, gid);
        if (!why.empty()) {
            GTEST_SKIP() << why;
        }
        // Ours, and a shared folder inside that the other user can reach and write.
        chmod(dir.path().c_str(), 0755);
        shared = dir.file("shared");
        ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
        chmod(shared.c_str(), 0777);
        victim = dir.file("victim.txt");
        std::ofstream(victim) << "precious";
        chmod(victim.c_str(), 0600);
        pcSetVideoMode(PC_MODE_13H);
        for (std::size_t i = 0; i < PC_FRAME_BYTES; ++i) {
            pcFrameMemory()[i] = static_cast<std::uint8_t>(i % 251);
        }
    }
    void TearDown() override {
        host::setPicturesFolder("");
        FreshMachine::TearDown();
    }
    void expectVictimIntact() {
        EXPECT_TRUE(contents(victim) == "precious") << "the victim was written";
        struct stat info;
        ASSERT_EQ(lstat(victim.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    // Passes that each change the screen, at 50 passes a second of the recording's time.
    void passes(int count) {
        for (int i = 0; i < count; ++i) {
            pcFrameMemory()[i] ^= 0xFF;
            pcKeyWaiting();
        }
    }

    ScratchDir dir;
    uid_t uid = 0;
    gid_t gid = 0;
    std::string shared, victim;
};

// What each file the program writes at a path asks for looks like when written.
struct Writer {
    const char* label;
    std::function<bool(const std::string& path, std::string& reason)> write;
    std::function<bool(const std::string& path)> valid;
};

std::vector<Writer> writers() {
    auto png = [](const std::string& path) {
        IndexedPng picture;
        std::string why;
        return readIndexedPng(path, picture, why) && picture.width == 320;
    };
    return {
        {"capture", host::writeScreenImage, png},
        {"recording",
         [](const std::string& path, std::string& reason) {
             host::startRecording(path, 100, false);
             pcKeyWaiting();
             testing::internal::CaptureStderr();
             const bool written = host::finishRecording();
             reason = testing::internal::GetCapturedStderr();
             return written;
         },
         [](const std::string& path) {
             GifMovie movie;
             std::string why;
             return readGif(path, movie, why) && !movie.frames.empty();
         }},
        {"key log",
         [](const std::string& path, std::string& reason) {
             host::startKeyLog(path);
             host::logKeyRead('a');
             testing::internal::CaptureStderr();
             host::writeKeyLog();
             reason = testing::internal::GetCapturedStderr();
             return reason.empty();
         },
         [](const std::string& path) { return contents(path) == "a\n"; }},
    };
}

// In a folder others can write, sticky (as /tmp) or not.
TEST_F(HostileFiles, TheirLinksAndFilesAtOurPathAreNeitherFollowedNorReplaced) {
    for (const mode_t mode : {0777, 01777}) {
        ASSERT_EQ(chmod(shared.c_str(), mode), 0);
        const std::string target = shared + "/end.out";
        struct Case {
            const char* label;
            std::function<void()> plant;
            const char* reason; // empty: written
            std::string written;
        };
        const std::string ours = dir.file("ours.out");
        const Case cases[] = {
            {"their link to our file",
             [&] {
                 symlink(victim.c_str(), target.c_str());
                 lchown(target.c_str(), uid, gid);
             },
             "another user's link in a folder others can write", ""},
            {"their file",
             [&] {
                 std::ofstream(target) << "theirs";
                 chown(target.c_str(), uid, gid);
             },
             "another user's file is there", ""},
            {"our own link in their folder", [&] { symlink(ours.c_str(), target.c_str()); }, "",
             ours},
            {"our own file", [&] { std::ofstream(target) << "old"; }, "", target},
        };
        for (const Writer& writer : writers()) {
            for (const Case& c : cases) {
                std::filesystem::remove(target);
                std::filesystem::remove(ours);
                c.plant();
                std::string reason;
                const bool written = writer.write(target, reason);
                if (c.reason[0] == '\0') {
                    EXPECT_TRUE(written)
                        << writer.label << ", " << c.label << ", " << mode << ": " << reason;
                    EXPECT_TRUE(ourFile(c.written) && writer.valid(c.written))
                        << writer.label << ", " << c.label << ", " << mode;
                } else {
                    EXPECT_FALSE(written) << writer.label << ", " << c.label << ", " << mode;
                    EXPECT_NE(reason.find(c.reason), std::string::npos)
                        << writer.label << ", " << c.label << ", " << mode << ": " << reason;
                    EXPECT_FALSE(ourFile(target))
                        << writer.label << ", " << c.label << ", " << mode;
                }
                expectVictimIntact();
            }
        }
    }
    // Their link as a folder on the way to our path: not followed either, so a file of ours of
    // that name in the folder it leads to is left alone.
    const std::string inner = dir.file("inner");
    ASSERT_EQ(mkdir(inner.c_str(), 0700), 0);
    std::ofstream(inner + "/end.out") << "ours";
    const std::string way = shared + "/way";
    ASSERT_EQ(symlink(inner.c_str(), way.c_str()), 0);
    ASSERT_EQ(lchown(way.c_str(), uid, gid), 0);
    for (const Writer& writer : writers()) {
        std::string reason;
        EXPECT_FALSE(writer.write(way + "/end.out", reason)) << writer.label;
        EXPECT_NE(reason.find("another user's link in a folder others can write"),
                  std::string::npos)
            << writer.label << ": " << reason;
        EXPECT_EQ(contents(inner + "/end.out"), "ours") << writer.label;
    }
    // The same refusal before the run, for the recording (and the key log, checked alike).
    const std::string target = shared + "/end.out";
    std::filesystem::remove(target);
    symlink(victim.c_str(), target.c_str());
    lchown(target.c_str(), uid, gid);
    std::string reason;
    EXPECT_FALSE(host::checkRecordPath(target, reason));
    EXPECT_EQ(reason, "another user's link in a folder others can write");
}

TEST_F(HostileFiles, ARacingUserNeverGetsOurDataThroughTheirLinks) {
    RacingUser racer(shared, victim, uid, gid);
    ASSERT_TRUE(racer.started());
    host::setPicturesFolder(shared);
    for (int i = 0; i < 10; ++i) {
        std::string name, reason;
        ASSERT_TRUE(host::writeScreenshot(name, reason)) << reason;
        EXPECT_TRUE(ourFile(name)) << name;
        IndexedPng png;
        EXPECT_TRUE(readIndexedPng(name, png, reason)) << name << ": " << reason;
    }
    for (int i = 0; i < 3; ++i) {
        host::resetPictureKeys(); // each start a fresh press
        host::toggleKeyRecording();
        ASSERT_TRUE(host::keyRecording());
        passes(3);
        testing::internal::CaptureStderr();
        host::toggleKeyRecording();
        const std::string said = testing::internal::GetCapturedStderr();
        const std::string name = host::numberedName(i + 1, ".gif");
        EXPECT_EQ(said, "ripplex: recording " + shared + "/" + name + "\n");
        EXPECT_TRUE(ourFile(shared + "/" + name)) << name;
    }
    // At a path: new, then in place of our own file written before. Either is written, as ours
    // and whole, or the race is reported.
    for (const Writer& writer : writers()) {
        const std::string path = shared + "/" + writer.label;
        for (int i = 0; i < 5; ++i) {
            std::string reason;
            if (writer.write(path, reason)) {
                EXPECT_TRUE(ourFile(path) && writer.valid(path)) << writer.label << " " << i;
            } else {
                EXPECT_FALSE(reason.empty()) << writer.label;
            }
        }
    }
    expectVictimIntact();
}

} // namespace
