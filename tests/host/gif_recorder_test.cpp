#include "host/media/gif_recorder.h"
#include "host/media/screen_colours.h"
#include "host/media/screenshot.h"
#include "host/pacing.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "tests/support/gif_read.h"
#include "tests/support/png_read.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class Recording : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::resetMachine();
        pcSetVideoMode(PC_MODE_13H);
    }
    void TearDown() override { pc::resetMachine(); }

    // One pass of the machine as the program makes it: a key-waiting test; a capture of the
    // screen at that moment is kept to compare with.
    void pass() {
        pcKeyWaiting();
        std::string path = dir.file("pass-" + std::to_string(captures.size()) + ".png");
        std::string reason;
        ASSERT_TRUE(host::writeScreenImage(path, reason)) << reason;
        IndexedPng png;
        ASSERT_TRUE(readIndexedPng(path, png, reason)) << reason;
        captures.push_back(png);
    }

    static std::vector<std::uint8_t> rgbOf(const IndexedPng& png) {
        std::vector<std::uint8_t> rgb;
        for (std::uint8_t index : png.indices) {
            rgb.insert(rgb.end(), &png.palette[index * 3], &png.palette[index * 3 + 3]);
        }
        return rgb;
    }

    // The distinct pictures among the captures, in order.
    std::vector<std::vector<std::uint8_t>> distinctCaptures() const {
        std::vector<std::vector<std::uint8_t>> pictures;
        for (const IndexedPng& png : captures) {
            std::vector<std::uint8_t> rgb = rgbOf(png);
            if (pictures.empty() || pictures.back() != rgb) {
                pictures.push_back(rgb);
            }
        }
        return pictures;
    }

    ScratchDir dir;
    std::vector<IndexedPng> captures;
};

void setEntry(int index, int r, int g, int b) {
    pcOutPort(PC_PORT_DAC_WRITE_INDEX, static_cast<std::uint8_t>(index));
    pcOutPort(PC_PORT_DAC_DATA, static_cast<std::uint8_t>(r));
    pcOutPort(PC_PORT_DAC_DATA, static_cast<std::uint8_t>(g));
    pcOutPort(PC_PORT_DAC_DATA, static_cast<std::uint8_t>(b));
}

void fillRect(int x0, int y0, int w, int h, std::uint8_t index) {
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            pcFrameMemory()[y * PC_SCREEN_WIDTH + x] = index;
        }
    }
}

// A run of pictures and palettes: an unchanged pass, a small change, a palette change alone,
// the palette back to the first one, a change in the last row.
void script(const std::function<void()>& pass) {
    pass();                      // the black screen at mode set
    fillRect(10, 20, 30, 40, 1); // blue block
    pass();
    pass();                        // nothing changed: no new frame
    fillRect(100, 100, 5, 5, 200); // a small change
    setEntry(200, 63, 0, 63);      // with a new colour
    pass();
    setEntry(1, 0, 63, 0); // the palette alone: every blue pixel turns green
    pass();
    setEntry(1, 0, 0, 42); // and back
    pass();
    fillRect(0, 199, 320, 1, 15); // the bottom row
    pass();
}

TEST_F(Recording, GifHoldsTheFramesAndPalettesOfTheScreenAtEachPass) {
    host::setMachineSpeed(50); // 2 cs a pass: every frame long enough to be kept
    std::string path = dir.file("movie.gif");
    host::startRecording(path, 100, false);
    script([this] { pass(); });
    ASSERT_TRUE(host::finishRecording());

    GifMovie movie;
    std::string why;
    ASSERT_TRUE(readGif(path, movie, why)) << why;
    EXPECT_EQ(movie.width, 320);
    EXPECT_EQ(movie.height, 200);
    EXPECT_TRUE(movie.loops);
    std::vector<std::vector<std::uint8_t>> expected = distinctCaptures();
    ASSERT_EQ(expected.size(), 6u);
    ASSERT_EQ(movie.frames.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(movie.frames[i].rgb == expected[i]) << "frame " << i;
        EXPECT_GE(movie.frames[i].delayCs, 2) << "frame " << i;
    }
    // The first palette is the global map; changed palettes come as maps of their own.
    EXPECT_FALSE(movie.frames[0].localMap);
    EXPECT_TRUE(movie.frames[2].localMap);
    EXPECT_TRUE(movie.frames[3].localMap);
    // A change under an unchanged palette stores only the rectangle that changed.
    EXPECT_EQ(movie.frames[1].left, 10);
    EXPECT_EQ(movie.frames[1].top, 20);
    EXPECT_EQ(movie.frames[1].width, 30);
    EXPECT_EQ(movie.frames[1].height, 40);
    EXPECT_EQ(movie.frames[5].top, 199);
    EXPECT_EQ(movie.frames[5].height, 1);
    // Nothing is left beside the file.
    EXPECT_EQ(dir.names(),
              (std::set<std::string>{"movie.gif", "pass-0.png", "pass-1.png", "pass-2.png",
                                     "pass-3.png", "pass-4.png", "pass-5.png", "pass-6.png"}));
}

TEST_F(Recording, DelaysFollowTheMachineSpeed) {
    host::setMachineSpeed(1000); // 1000 passes a second: a tenth of a centisecond each
    std::string path = dir.file("paced.gif");
    host::startRecording(path, 100, false);
    for (int i = 0; i < 30; ++i) {
        pcKeyWaiting(); // black for 30 passes: 3 cs
    }
    fillRect(0, 0, 1, 1, 4);
    for (int i = 0; i < 50; ++i) {
        pcKeyWaiting(); // 5 cs
    }
    ASSERT_TRUE(host::finishRecording());
    GifMovie movie;
    std::string why;
    ASSERT_TRUE(readGif(path, movie, why)) << why;
    ASSERT_EQ(movie.frames.size(), 2u);
    EXPECT_EQ(movie.frames[0].delayCs, 3);
    EXPECT_EQ(movie.frames[1].delayCs, 5);
}

// The screen as the viewer should show it: frame memory through the DAC.
std::vector<std::uint8_t> screenRgb() {
    std::vector<std::uint8_t> rgb;
    for (std::size_t i = 0; i < PC_FRAME_BYTES; ++i) {
        for (int c = 0; c < 3; ++c) {
            rgb.push_back(host::expandLevel(pc::dacTable()[pcFrameMemory()[i] * 3 + c]));
        }
    }
    return rgb;
}

std::int64_t totalDelay(const GifMovie& movie) {
    std::int64_t total = 0;
    for (const GifFrame& frame : movie.frames) {
        total += frame.delayCs;
    }
    return total;
}

TEST_F(Recording, PacedDelaysAddUpToTheRunAndNoneIsTooShort) {
    struct Case {
        std::uint32_t speed;
        int passes;
        int changeEvery; // passes
    };
    const Case cases[] = {
        {200, 1000, 1}, {1000, 999, 1}, {30, 100, 1}, {120, 500, 3},
        {60, 301, 7},   {1, 700, 1000}, // one picture for 700 s: more than one GIF delay holds
    };
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.speed) + " passes a second, a change every " +
                                  std::to_string(c.changeEvery);
        pc::resetMachine();
        pcSetVideoMode(PC_MODE_13H);
        host::setMachineSpeed(c.speed);
        std::string path = dir.file("paced.gif");
        host::startRecording(path, 100000, false);
        for (int i = 0; i < c.passes; ++i) {
            if (i % c.changeEvery == 0) {
                fillRect(i % 320, i / 320 % 200, 1, 1, static_cast<std::uint8_t>(1 + i % 250));
            }
            host::recordPass();
        }
        ASSERT_TRUE(host::finishRecording()) << label;
        GifMovie movie;
        std::string why;
        ASSERT_TRUE(readGif(path, movie, why)) << label << ": " << why;
        EXPECT_EQ(totalDelay(movie), (c.passes * 200LL + c.speed) / (2LL * c.speed)) << label;
        for (const GifFrame& frame : movie.frames) {
            EXPECT_GE(frame.delayCs, 2) << label;
        }
        ASSERT_FALSE(movie.frames.empty()) << label;
        EXPECT_TRUE(movie.frames.back().rgb == screenRgb()) << label << ": the last picture";
    }
}

TEST_F(Recording, UnpacedDelaysAddUpToTheMeasuredTime) {
    host::setMachineSpeed(0);
    std::string path = dir.file("unpaced.gif");
    const auto start = std::chrono::steady_clock::now();
    host::startRecording(path, 100000, false);
    for (int i = 0; std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1500);
         ++i) {
        fillRect(i % 320, 0, 1, 1, static_cast<std::uint8_t>(1 + i % 250));
        host::recordPass();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    const double measuredCs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 100;
    ASSERT_TRUE(host::finishRecording());
    GifMovie movie;
    std::string why;
    ASSERT_TRUE(readGif(path, movie, why)) << why;
    EXPECT_NEAR(static_cast<double>(totalDelay(movie)), measuredCs, measuredCs * 0.01);
    for (const GifFrame& frame : movie.frames) {
        EXPECT_GE(frame.delayCs, 2);
    }
    EXPECT_TRUE(movie.frames.back().rgb == screenRgb()) << "the last picture";
}

TEST_F(Recording, AspectCorrectionDoublesEveryFifthRowLikeTheCapture) {
    host::setAspectCorrection(true);
    for (int y = 0; y < PC_SCREEN_HEIGHT; ++y) {
        fillRect(0, y, 320, 1, static_cast<std::uint8_t>(y));
    }
    std::string path = dir.file("tall.gif");
    host::startRecording(path, 100, true);
    pass();
    ASSERT_TRUE(host::finishRecording());
    GifMovie movie;
    std::string why;
    ASSERT_TRUE(readGif(path, movie, why)) << why;
    ASSERT_EQ(movie.frames.size(), 1u);
    ASSERT_EQ(captures.size(), 1u);
    ASSERT_EQ(captures[0].height, 240);
    EXPECT_EQ(movie.height, 240);
    EXPECT_TRUE(movie.frames[0].rgb == rgbOf(captures[0]));
    // Every five rows of the screen become six: the first of each five is shown twice.
    const std::pair<int, int> rows[] = {{0, 0}, {1, 0}, {2, 1}, {5, 4}, {6, 5}, {7, 5}, {239, 199}};
    for (auto [shown, source] : rows) {
        EXPECT_EQ(captures[0].indices[shown * 320], source) << "row " << shown;
    }
}

TEST_F(Recording, StopsAtTheFrameLimit) {
    host::setMachineSpeed(10);
    std::string path = dir.file("short.gif");
    host::startRecording(path, 3, false);
    for (int i = 0; i < 10; ++i) {
        fillRect(i, 0, 1, 1, 9);
        host::recordPass();
    }
    EXPECT_EQ(host::recordedFrames(), 3u);
    ASSERT_TRUE(host::finishRecording());
    GifMovie movie;
    std::string why;
    ASSERT_TRUE(readGif(path, movie, why)) << why;
    EXPECT_EQ(movie.frames.size(), 3u);
}

TEST_F(Recording, NothingIsRecordedOutsideMode13h) {
    pcSetVideoMode(PC_MODE_TEXT);
    std::string path = dir.file("none.gif");
    host::startRecording(path, 10, false);
    pcKeyWaiting();
    EXPECT_EQ(host::recordedFrames(), 0u);
    EXPECT_FALSE(host::finishRecording()); // reported: no picture reached the screen
    EXPECT_TRUE(dir.names().empty());
}

TEST_F(Recording, AFolderThatVanishedLeavesNothingHalfWritten) {
    std::filesystem::create_directory(dir.path() / "sub");
    std::string path = dir.file("sub/movie.gif");
    std::string reason;
    ASSERT_TRUE(host::checkRecordPath(path, reason)) << reason;
    host::startRecording(path, 10, false);
    pcKeyWaiting();
    std::filesystem::remove(dir.path() / "sub");
    EXPECT_FALSE(host::finishRecording());
    EXPECT_TRUE(dir.names().empty());
}

TEST(RecordPath, UnusablePathsAreRefusedBeforeTheRun) {
    ScratchDir dir;
    std::string reason;
    EXPECT_FALSE(host::checkRecordPath("", reason));
    EXPECT_FALSE(host::checkRecordPath(dir.file("missing/movie.gif"), reason));
    EXPECT_FALSE(host::checkRecordPath(dir.path().string(), reason));
    EXPECT_EQ(reason, "is a folder");
    EXPECT_TRUE(host::checkRecordPath(dir.file("movie.gif"), reason));
    EXPECT_TRUE(dir.names().empty()); // the probe leaves nothing behind
}

TEST(RecordPath, LongNamesAndStreamsAreAcceptedWithoutOpeningTheStream) {
    ScratchDir dir;
    std::string reason;
    const std::string longName(250, 'r');
    EXPECT_TRUE(host::checkRecordPath(dir.file(longName), reason)) << reason;
    EXPECT_TRUE(host::checkRecordPath(dir.file(std::string(255, 'r')), reason)) << reason;
    EXPECT_FALSE(host::checkRecordPath(dir.file(std::string(256, 'r')), reason));
    EXPECT_EQ(reason, "File name too long");
    EXPECT_FALSE(host::checkRecordPath(dir.file("."), reason));
    EXPECT_EQ(reason, "is a folder");
    // A FIFO with no reader yet (one may come) and one with a reader who must see no writer come
    // and go: neither blocks.
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(host::checkRecordPath(fifo, reason)) << reason;
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(host::checkRecordPath(fifo, reason)) << reason;
    pollfd wait = {reader, POLLIN, 0};
    EXPECT_EQ(poll(&wait, 1, 0), 0) << "the reader saw a writer";
    close(reader);
    EXPECT_EQ(dir.names(), (std::set<std::string>{"fifo"}));
}

} // namespace
