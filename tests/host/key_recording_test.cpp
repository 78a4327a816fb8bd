// Recordings by key: into the pictures folder, saved at the next free number when stopped or at
// exit, never over a file; the settings' recording is left alone.
#include "host/media/gif_recorder.h"
#include "host/media/key_recording.h"
#include "host/media/pictures_folder.h"
#include "host/media/screenshot.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "tests/support/gif_read.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

namespace {

class KeyRecording : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::resetMachine();
        host::setPicturesFolder(dir.file("Pictures/Ripplex"));
        pcSetVideoMode(PC_MODE_13H);
    }
    void TearDown() override {
        host::setPicturesFolder("");
        pc::resetMachine();
    }
    // Passes that each change the screen.
    void passes(int count) {
        for (int i = 0; i < count; ++i) {
            pcFrameMemory()[i] = static_cast<std::uint8_t>(i + 1);
            pcKeyWaiting();
        }
    }
    std::string folder() const { return dir.file("Pictures/Ripplex"); }
    ScratchDir dir;
};

TEST_F(KeyRecording, StartAndStopSaveTheNextFreeNumberInTheMadeFolder) {
    passes(2);
    host::toggleKeyRecording();
    EXPECT_TRUE(host::keyRecording());
    std::filesystem::create_directories(folder());
    std::ofstream(folder() + "/ripplex-0001.gif") << "mine";
    passes(3);
    host::toggleKeyRecording();
    EXPECT_FALSE(host::keyRecording());
    EXPECT_EQ(host::savedNotice().text, "recording " + folder() + "/ripplex-0002.gif");
    GifMovie movie;
    std::string why;
    ASSERT_TRUE(readGif(folder() + "/ripplex-0002.gif", movie, why)) << why;
    // Unpaced passes are too short to be frames of their own: the last picture is the screen's.
    ASSERT_FALSE(movie.frames.empty());
    EXPECT_EQ(movie.width, 320);
    EXPECT_EQ(movie.frames.back().rgb[1 * 3 + 1], 170); // index 2, the BIOS palette's green
    std::ifstream mine(folder() + "/ripplex-0001.gif");
    std::string text;
    std::getline(mine, text);
    EXPECT_EQ(text, "mine");

    // Again (a start within the pause after the last is ignored), then the exit saves what runs;
    // nothing else is left in the folder.
    host::toggleKeyRecording();
    EXPECT_FALSE(host::keyRecording());
    std::this_thread::sleep_for(std::chrono::milliseconds(host::PICTURE_KEY_PAUSE_MS));
    host::toggleKeyRecording();
    EXPECT_TRUE(host::keyRecording());
    passes(2);
    EXPECT_TRUE(host::finishRecordings());
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder())) {
        names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names,
              (std::set<std::string>{"ripplex-0001.gif", "ripplex-0002.gif", "ripplex-0003.gif"}));
}

TEST_F(KeyRecording, TheSettingsRecordingIsLeftAlone) {
    host::startRecording(dir.file("asked.gif"), 100, false);
    passes(2);
    host::toggleKeyRecording();
    EXPECT_FALSE(host::keyRecording());
    EXPECT_TRUE(host::recording());
    EXPECT_TRUE(host::finishRecordings());
    EXPECT_TRUE(std::filesystem::exists(dir.file("asked.gif")));
    EXPECT_FALSE(std::filesystem::exists(folder()));
}

TEST_F(KeyRecording, AFolderThatCannotBeMadeIsOneLineAndStatus3) {
    std::ofstream(dir.file("Pictures")) << "a file";
    EXPECT_EXIT(
        {
            host::toggleKeyRecording();
            pcExit(1);
        },
        ::testing::ExitedWithCode(3), "^ripplex: cannot record: cannot make [^\n]+\n$");
}

} // namespace
