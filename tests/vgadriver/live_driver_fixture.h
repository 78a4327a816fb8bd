// A driver context of a given colour depth made current through the real driver, drawing at
// pixel coordinates of the 320 x 200 buffer, and the screen the colour clears present to.
#pragma once

#include "tests/vgadriver/binding_scene.h"
#include "tests/vgadriver/driver_fixture.h"

#include "vgadriver/vga.h"

class LiveDriverTest : public ::testing::Test {
  protected:
    explicit LiveDriverTest(std::uint16_t colorDepth) : colorDepth(colorDepth) {}

    void SetUp() override {
        pc::resetMachine();
        resetDriverGlobals();
        vgaColorDepth = colorDepth;
        context = vgaCreateContext();
        ASSERT_NE(context, nullptr);
        vgaMakeCurrent(context);
        usePixelCoordinates();
    }
    void TearDown() override {
        vgaDestroyContext(context);
        if (BackBuffer != pcFrameMemory()) {
            pcFree(BackBuffer);
        }
        resetDriverGlobals();
        pc::resetMachine();
    }

    // Frame memory at library coordinates, y counted up from the bottom row.
    static std::uint8_t screen(int x, int y) { return pcFrameMemory()[(199 - y) * 320 + x]; }

    const std::uint16_t colorDepth;
    VgaContext* context = nullptr;
};
