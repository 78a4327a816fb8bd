// A freshly reset machine and toolkit for each test, with the program's output collected.
#pragma once

#include "pc/machine.h"
#include "pc/pc.h"
#include "toolkit/wk_state.h"
#include "vgadriver/vga.h"
#include "vgadriver/vga_state.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class ToolkitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::resetMachine();
        pc::setOutputSink([this](std::string_view text) { output += text; });
        wkClearHandlers();
        wkSetWindowRect(0, 0, PC_SCREEN_WIDTH, PC_SCREEN_HEIGHT);
        wkSetDisplayMode(WK_MODE_INDEX);
        vgaColorDepth = VGA_DEPTH_RGB;
    }
    void TearDown() override {
        wkCloseWindow();
        wkClearHandlers();
        pc::setOutputSink({});
    }

    // Closes the display and frees the picture the driver allocated at opening, which the
    // program itself holds until it ends: for tests that open the display more than once.
    static void closeAndRelease() {
        wkCloseWindow();
        if (BackBuffer != pcFrameMemory()) {
            pcFree(BackBuffer);
            BackBuffer = pcFrameMemory();
        }
    }

    // One DAC entry as (red, green, blue).
    static std::array<int, 3> dacEntry(int index) {
        const pc::DacTable& dac = pc::dacTable();
        return {dac[3 * index], dac[3 * index + 1], dac[3 * index + 2]};
    }

    std::string output;
};

// For death tests: program output to standard error, where the death-test matcher reads it.
inline void sendOutputToStderr() {
    pc::setOutputSink([](std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    });
}
