// A colour-index driver context (vgaColorDepth 256) made current through the real driver,
// drawing at pixel coordinates of the 320 x 200 buffer, and what the next colour clear shows.
#pragma once

#include "tests/vgadriver/live_driver_fixture.h"

#include <GL/gl.h>

#include <functional>
#include <map>

class IndexDriverTest : public LiveDriverTest {
  protected:
    IndexDriverTest() : LiveDriverTest(256) {}

    // Presents what was drawn since the last colour clear.
    static void present() { glClear(GL_COLOR_BUFFER_BIT); }

    // How often each non-zero index occurs on the screen.
    static std::map<int, int> shownIndices() {
        std::map<int, int> seen;
        for (std::size_t k = 0; k < PC_FRAME_BYTES; ++k) {
            if (pcFrameMemory()[k] != 0) {
                seen[pcFrameMemory()[k]]++;
            }
        }
        return seen;
    }

    // One quad as a quad strip over the pixels x0..x1 - 1, y0..y1 - 1, counter-clockwise (a
    // front face) unless asked for its back; before vertex k (1 to 4) the callback runs with k.
    static void drawQuad(int x0, int y0, int x1, int y1, bool back,
                         const std::function<void(int)>& beforeVertex, float z = 0.0f) {
        const float left = static_cast<float>(back ? x1 : x0);
        const float right = static_cast<float>(back ? x0 : x1);
        const float corners[4][2] = {{left, static_cast<float>(y0)},
                                     {right, static_cast<float>(y0)},
                                     {left, static_cast<float>(y1)},
                                     {right, static_cast<float>(y1)}};
        glBegin(GL_QUAD_STRIP);
        for (int k = 1; k <= 4; ++k) {
            beforeVertex(k);
            glVertex3f(corners[k - 1][0], corners[k - 1][1], z);
        }
        glEnd();
    }
};
