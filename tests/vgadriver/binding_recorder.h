// A recording driver for the binding's tests: every operation it is given logs its call, and
// the span writer keeps the pixels it receives in a picture of its own.
#pragma once

#include "vgadriver/mesa/driver_ops.h"
#include "vgadriver/mesa/mesa_binding.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct RecordedSpan {
    std::int32_t y;
    std::uint32_t n;
    std::int32_t x;
    bool masked;
};

struct RecordedPixel {
    bool written;
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

struct Recording {
    std::vector<std::string> calls; // one line per driver call
    std::vector<RecordedSpan> spans;
    std::vector<RecordedPixel> picture; // bufferWidth x bufferHeight, row 0 at the bottom
    std::int32_t bufferWidth = 32;      // what queryBufferSize answers
    std::int32_t bufferHeight = 16;
    MesaContext* lastContext = nullptr;

    RecordedPixel& at(std::int32_t x, std::int32_t y) {
        return picture[static_cast<std::size_t>(y) * bufferWidth + x];
    }
    int count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& call : calls) {
            n += call.rfind(prefix, 0) == 0;
        }
        return n;
    }
};

extern Recording recording;
// The recording once every driver call the binding has queued has run: what the tests look at
// and change between their OpenGL calls.
Recording& recorded();

// Fills every slot a driver fills (1-20, 33-35 emptied) with recording functions.
void installRecorder(MesaContext* ctx);

// A library visual, context and frame buffer of the binding, made current, with the recorder
// installed and the buffer sized by a first viewport, drawing in pixel coordinates.
class BindingTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A new visual, context and frame buffer, made current, recorder installed, sized.
    void open(bool rgb = true);
    void close();
    // Points at pixel centres, in the given colour.
    static void drawPoint(std::int32_t x, std::int32_t y, float red, float green, float blue);
    static void fillBuffer(float red, float green, float blue);

    MesaVisual* visual = nullptr;
    MesaContext* context = nullptr;
    MesaFrameBuffer* frameBuffer = nullptr;
};
