// Window rectangle, display mode, opening, closing and quitting.
#include "tests/toolkit/toolkit_fixture.h"

#include "vgadriver/mesa/mesa_index.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

// wkState is constant-initialised, so this copy, made during dynamic initialisation before any
// test runs, holds the toolkit's initial values.
const WkState initialState = wkState;

// Looks at the copy rather than at wkState, which the fixture's setup in other tests may have
// changed by now. The numbers are spelled out so that a changed constant shows up here.
TEST(ToolkitInitialState, MatchesTheDocumentedStart) {
    EXPECT_EQ(initialState.windowX, 0);
    EXPECT_EQ(initialState.windowY, 0);
    EXPECT_EQ(initialState.windowWidth, 320);
    EXPECT_EQ(initialState.windowHeight, 200);
    EXPECT_EQ(initialState.displayMode, WK_MODE_INDEX);
    EXPECT_EQ(initialState.exposeHandler, nullptr);
    EXPECT_EQ(initialState.reshapeHandler, nullptr);
    EXPECT_EQ(initialState.displayHandler, nullptr);
    EXPECT_EQ(initialState.keyDownHandler, nullptr);
    EXPECT_EQ(initialState.idleHandler, nullptr);
}

// Position has no stored counterpart because it is expected back unchanged.
struct RectCase {
    std::int32_t x, y, width, height;
    std::int32_t storedWidth, storedHeight;
};

// Size has an upper limit alone: 321 becomes 320, while 0, -200 and INT_MIN are stored as given.
// The comparison must therefore be signed, or a negative size would count as huge and be cut to
// the screen size.
TEST_F(ToolkitTest, WindowRectKeepsPositionAndHoldsSizeToTheScreen) {
    const RectCase cases[] = {
        {0, 0, 640, 480, 320, 200},
        {10, 20, 100, 50, 100, 50},
        {0, 0, 321, 201, 320, 200},
        {0, 0, 320, 200, 320, 200},
        {0, 0, 0, 0, 0, 0},
        {-5, -7, -1, -200, -1, -200},
        {INT_MAX, INT_MIN, INT_MAX, INT_MIN, 320, INT_MIN},
    };
    for (const RectCase& c : cases) {
        wkSetWindowRect(c.x, c.y, c.width, c.height);
        EXPECT_EQ(wkState.windowX, c.x);
        EXPECT_EQ(wkState.windowY, c.y);
        EXPECT_EQ(wkState.windowWidth, c.storedWidth) << "width " << c.width;
        EXPECT_EQ(wkState.windowHeight, c.storedHeight) << "height " << c.height;
    }
}

// This handler and the two below do nothing, since the tests compare their addresses and do not
// run them.
void sizeHandler(std::int32_t, std::int32_t) {}
void voidHandler() {}
std::int32_t keyHandler(std::int32_t, std::int32_t) {
    return 0;
}

TEST_F(ToolkitTest, HandlerSettersFillTheirOwnSlotsAndClearingEmptiesAll) {
    // Values unlike the fixture's defaults, so that the checks at the end can show that clearing
    // the handlers leaves the rectangle and the mode alone.
    wkSetWindowRect(1, 2, 30, 40);
    wkSetDisplayMode(WK_MODE_DOUBLE);
    wkRegisterExposeHandler(sizeHandler);
    EXPECT_EQ(wkState.exposeHandler, sizeHandler);
    // Both size slots get the same function, so this must be checked before the reshape setter
    // runs; afterwards a setter that filled both slots would go unnoticed.
    EXPECT_EQ(wkState.reshapeHandler, nullptr);
    wkRegisterReshapeHandler(sizeHandler);
    wkRegisterDisplayHandler(voidHandler);
    // The display and idle slots share a function too, hence the check between their two setters.
    EXPECT_EQ(wkState.idleHandler, nullptr);
    wkRegisterIdleHandler(voidHandler);
    wkRegisterKeyDownHandler(keyHandler);
    EXPECT_EQ(wkState.reshapeHandler, sizeHandler);
    EXPECT_EQ(wkState.displayHandler, voidHandler);
    EXPECT_EQ(wkState.idleHandler, voidHandler);
    EXPECT_EQ(wkState.keyDownHandler, keyHandler);

    wkClearHandlers();
    EXPECT_EQ(wkState.exposeHandler, nullptr);
    EXPECT_EQ(wkState.reshapeHandler, nullptr);
    EXPECT_EQ(wkState.displayHandler, nullptr);
    EXPECT_EQ(wkState.idleHandler, nullptr);
    EXPECT_EQ(wkState.keyDownHandler, nullptr);
    EXPECT_EQ(wkState.windowWidth, 30);
    EXPECT_EQ(wkGetDisplayMode(), WK_MODE_DOUBLE);
}

// The two modes that include WK_MODE_INDEX open at depth 256 and the two without it at 32768,
// whatever other flags are set.
TEST_F(ToolkitTest, DisplayModeIsStoredAndDecidesTheColourDepthAtOpening) {
    struct ModeCase {
        wkDisplayMode mode;
        std::uint16_t depth;
    };
    const ModeCase cases[] = {
        {WK_MODE_DOUBLE | WK_MODE_DEPTH, 32768},
        {WK_MODE_INDEX, 256},
        {WK_MODE_INDEX | WK_MODE_DOUBLE | WK_MODE_INDIRECT | WK_MODE_DEPTH, 256},
        {0, 32768},
    };
    for (const ModeCase& c : cases) {
        // Opening in an index mode leaves the depth at 256, so it is put back before the next
        // case.
        vgaColorDepth = VGA_DEPTH_RGB;
        wkSetDisplayMode(c.mode);
        EXPECT_EQ(wkGetDisplayMode(), c.mode);
        // The case with mode 0 also shows that an empty title does not stop the window from
        // opening.
        const char* title = c.mode == 0 ? "" : "Ripplex";
        ASSERT_EQ(wkOpenWindow(title), 1) << "mode " << c.mode;
        EXPECT_EQ(vgaColorDepth, c.depth) << "mode " << c.mode;
        EXPECT_EQ(pcVideoMode(), PC_MODE_13H);
        ASSERT_NE(vgaCurrentContext(), nullptr);
        EXPECT_EQ(vgaCurrentContext()->width, 320);
        EXPECT_EQ(vgaCurrentContext()->height, 200);
        EXPECT_EQ(wkColorMapSize(), 256);
        // The loop opens the display four times, and closing alone would leave the picture of each
        // opening allocated.
        closeAndRelease();
    }
}

TEST_F(ToolkitTest, OpeningIgnoresTheRecordedRectangle) {
    wkSetWindowRect(50, 60, 10, 10);
    ASSERT_EQ(wkOpenWindow("small"), 1);
    EXPECT_EQ(vgaCurrentContext()->width, 320);
    EXPECT_EQ(vgaCurrentContext()->height, 200);
}

TEST_F(ToolkitTest, OpeningFailsWithoutAContextAndLeavesMode13hAndTheExitHandler) {
    // Without WK_MODE_INDEX the depth set on the next line reaches the driver; an index mode would
    // replace it with 256.
    wkSetDisplayMode(WK_MODE_DEPTH);
    vgaColorDepth = 16; // refused by the driver
    // Counted beforehand, as the test needs just the one handler that opening adds, even when
    // opening fails.
    const int handlersBefore = pc::exitHandlerCount();
    EXPECT_EQ(wkOpenWindow("Ripplex"), 0);
    EXPECT_EQ(vgaCurrentContext(), nullptr);
    EXPECT_EQ(pcVideoMode(), PC_MODE_13H);
    EXPECT_EQ(pc::exitHandlerCount(), handlersBefore + 1);
    EXPECT_EQ(output, ">16 bit color not implemented yet!\n");
}

bool refuseEveryVariant(std::uint32_t) {
    return true;
}

TEST_F(ToolkitTest, OpeningFailsWhenTheLibraryWillNotBindTheContext) {
    wkSetDisplayMode(WK_MODE_INDEX);
    mesaIndexRefuses = refuseEveryVariant;
    const int opened = wkOpenWindow("Ripplex");
    // The hook is global, so it is taken out right after the call, before a later opening can meet
    // it.
    mesaIndexRefuses = nullptr;
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(vgaCurrentContext(), nullptr);
    EXPECT_EQ(pcVideoMode(), PC_MODE_13H);
    // The binding's message only, none of the toolkit's own.
    EXPECT_EQ(output.rfind("Colour-index rendering unavailable: ", 0), 0u) << output;
    // One newline means that the output is a single line.
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
}

TEST_F(ToolkitTest, ClosingReleasesTheContextAndLeavesTheScreenAsItIs) {
    ASSERT_EQ(wkOpenWindow("Ripplex"), 1);
    std::uint8_t* screen = pcFrameMemory();
    screen[0] = 9;
    // The last byte of the 320 x 200 picture: 64000 bytes, counted from 0.
    screen[63999] = 200;
    wkCloseWindow();
    EXPECT_EQ(vgaCurrentContext(), nullptr);
    EXPECT_EQ(pcVideoMode(), PC_MODE_13H);
    EXPECT_EQ(screen[0], 9);
    EXPECT_EQ(screen[63999], 200);
    wkCloseWindow(); // nothing current: nothing to do
    EXPECT_EQ(vgaCurrentContext(), nullptr);
}

// Reports the video mode at exit; registered before the toolkit's handler, so it runs after it.
void reportVideoMode() {
    // Written to standard error because that is the text EXPECT_EXIT matches.
    std::fprintf(stderr, "video mode %d at exit\n", pcVideoMode());
}

using ToolkitDeathTest = ToolkitTest;

// The mode is set by hand, without opening a window, so no toolkit handler is there to change it.
// Mode 13h is 19 in decimal, as the expected text has it.
TEST_F(ToolkitDeathTest, QuitBeforeOpeningEndsWithStatus1AndLeavesTheVideoMode) {
    EXPECT_EXIT(
        {
            pcSetVideoMode(PC_MODE_13H);
            pcAtExit(reportVideoMode);
            wkQuit();
        },
        ::testing::ExitedWithCode(1), "video mode 19 at exit");
}

// The report is registered before opening, because exit handlers run in reverse order and it must
// see the mode after the toolkit's handler has put back mode 3.
TEST_F(ToolkitDeathTest, QuitAfterOpeningEndsWithStatus1InTextMode) {
    EXPECT_EXIT(
        {
            pcAtExit(reportVideoMode);
            wkSetDisplayMode(WK_MODE_DEPTH);
            if (wkOpenWindow("Ripplex") == 1 && pcVideoMode() == PC_MODE_13H) {
                // Reached only if the window opened and the mode really changed; otherwise the
                // status 7 below fails the test instead of passing for a quit.
                wkQuit();
            }
            std::exit(7);
        },
        ::testing::ExitedWithCode(1), "video mode 3 at exit");
}

} // namespace
