// Driver contexts over the real rendering library: creation, the colour-depth check, making
// current, destruction, and what a failed allocation leaves behind.
#include "process/background_work.h"
#include "tests/vgadriver/driver_fixture.h"

#include "vgadriver/mesa/mesa_binding.h"
#include "vgadriver/mesa/mesa_index.h"
#include "vgadriver/private/vga_operations.h"
#include "vgadriver/vga.h"

#include <GL/gl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class ContextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::resetMachine();
        resetDriverGlobals();
        pc::setOutputSink([this](std::string_view text) { output += text; });
    }
    void TearDown() override {
        for (VgaContext* context : contexts) {
            vgaDestroyContext(context);
        }
        // Creation never frees a BackBuffer it replaces; the tests do.
        for (std::uint8_t* block : blocks) {
            pcFree(block);
        }
        resetDriverGlobals();
        pc::resetMachine();
    }

    // vgaCreateContext, keeping what it made for the tear-down.
    VgaContext* create() {
        std::uint8_t* before = BackBuffer;
        VgaContext* context = vgaCreateContext();
        if (BackBuffer != before) {
            blocks.push_back(BackBuffer);
        }
        if (context != nullptr) {
            contexts.push_back(context);
        }
        return context;
    }

    void destroy(VgaContext* context) {
        contexts.erase(std::remove(contexts.begin(), contexts.end(), context), contexts.end());
        vgaDestroyContext(context);
    }

    static bool allZero(const std::uint8_t* bytes, std::size_t count) {
        return std::all_of(bytes, bytes + count, [](std::uint8_t b) { return b == 0; });
    }

    static std::array<GLint, 4> viewport() {
        std::array<GLint, 4> box{};
        glGetIntegerv(GL_VIEWPORT, box.data());
        return box;
    }

    std::string output;
    std::vector<VgaContext*> contexts;
    std::vector<std::uint8_t*> blocks;
};

TEST_F(ContextTest, UnsupportedDepthsGiveTheMessageAndNoContext) {
    for (std::uint16_t depth : {65535, 16, 0}) {
        SCOPED_TRACE(depth);
        output.clear();
        vgaColorDepth = depth;
        cacheCell(1, 2, 3) = 9;
        std::uint8_t* before = BackBuffer;
        EXPECT_EQ(create(), nullptr);
        EXPECT_EQ(output, ">16 bit color not implemented yet!\n");
        EXPECT_EQ(vgaCurrentContext(), nullptr);
        // The new picture block stands and the cache was cleared before the check.
        EXPECT_NE(BackBuffer, before);
        EXPECT_TRUE(allZero(BackBuffer, PC_FRAME_BYTES));
        EXPECT_EQ(cacheCell(1, 2, 3), 0);
    }
}

TEST_F(ContextTest, FreshContextForEitherDepth) {
    for (std::uint16_t depth : {32768, 256}) {
        SCOPED_TRACE(depth);
        vgaColorDepth = depth;
        vgaNextPaletteIndex = 17;
        vgaLastColor[0] = 5;
        cacheCell(10, 20, 30) = 4;
        VgaContext* context = create();
        ASSERT_NE(context, nullptr);
        EXPECT_NE(context->visual, nullptr);
        EXPECT_NE(context->context, nullptr);
        EXPECT_NE(context->frameBuffer, nullptr);
        EXPECT_EQ(context->drawIndex, 1u);
        EXPECT_EQ(context->drawRed, 255);
        EXPECT_EQ(context->drawGreen, 255);
        EXPECT_EQ(context->drawBlue, 255);
        EXPECT_EQ(context->width, 0);
        EXPECT_EQ(context->height, 0);
        EXPECT_EQ(vgaCurrentContext(), nullptr);
        // A zeroed picture of its own, an empty cache; the palette counters carry on.
        EXPECT_NE(BackBuffer, pcFrameMemory());
        EXPECT_TRUE(allZero(BackBuffer, PC_FRAME_BYTES));
        EXPECT_EQ(cacheCell(10, 20, 30), 0);
        EXPECT_EQ(vgaNextPaletteIndex, 17);
        EXPECT_EQ(vgaLastColor[0], 5);
    }
    EXPECT_EQ(output, "");
}

// What the library hands the clear-value operations shows the visual it was given: the RGB
// flag picks which of the two is called, the scales and index bits what it receives.
std::vector<std::array<int, 4>> clearValues;
void recordClearColor(MesaContext*, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                      std::uint8_t alpha) {
    clearValues.push_back({red, green, blue, alpha});
}
void recordClearIndex(MesaContext*, std::uint32_t index) {
    clearValues.push_back({static_cast<int>(index), -1, -1, -1});
}

TEST_F(ContextTest, VisualFollowsTheColourDepth) {
    const struct {
        std::uint16_t depth;
        std::array<int, 4> seen;
    } cases[] = {
        {32768, {255, 127, 0, 0}}, // RGB, scales 255.0
        {256, {44, -1, -1, -1}},   // colour index, 8 bits: 300 wraps to 44
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        vgaColorDepth = c.depth;
        VgaContext* context = create();
        ASSERT_NE(context, nullptr);
        vgaMakeCurrent(context);
        DriverOps* ops = mesaDriverOps(context->context);
        ops->setClearColor = recordClearColor;
        ops->setClearIndex = recordClearIndex;
        clearValues.clear();
        glClearColor(1.0f, 0.5f, 0.0f, 0.0f);
        glClearIndex(300.0f);
        process::settleBackgroundWork(); // the binding may have queued the calls
        EXPECT_EQ(clearValues, (std::vector<std::array<int, 4>>{c.seen}));
        vgaInstallOperations(context->context);
        destroy(context);
    }
}

TEST_F(ContextTest, MakeCurrentSizesTheContextAndSetsTheViewportOnce) {
    VgaContext* context = create();
    ASSERT_NE(context, nullptr);
    vgaMakeCurrent(context);
    EXPECT_EQ(vgaCurrentContext(), context);
    EXPECT_EQ(context->width, 320);
    EXPECT_EQ(context->height, 200);
    EXPECT_EQ(mesaDriverOps(context->context)->queryBufferSize, vgaQueryBufferSize);
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, 320, 200}));

    glViewport(10, 20, 30, 40);
    vgaMakeCurrent(context);
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{10, 20, 30, 40}));

    // The size reported to the library is always the screen's, and is stored again.
    context->width = 5;
    context->height = 6;
    std::int32_t width = 0;
    std::int32_t height = 0;
    vgaQueryBufferSize(nullptr, &width, &height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
    EXPECT_EQ(context->width, 320);
    EXPECT_EQ(context->height, 200);
    EXPECT_EQ(vgaSelectBuffer(nullptr, GL_FRONT), 1);
    EXPECT_EQ(vgaSelectBuffer(nullptr, GL_BACK), 1);
}

TEST_F(ContextTest, DestroyingFreesTheRecordAndForgetsOnlyTheCurrentOne) {
    VgaContext* current = create();
    ASSERT_NE(current, nullptr);
    vgaMakeCurrent(current);
    const std::uint64_t inUse = pc::memoryInUse();
    VgaContext* other = create();
    ASSERT_NE(other, nullptr);
    std::uint8_t* picture = BackBuffer;
    picture[123] = 7;

    destroy(other);
    EXPECT_EQ(vgaCurrentContext(), current);
    // Only the new picture block remains of the second creation.
    EXPECT_EQ(pc::memoryInUse(), inUse + PC_FRAME_BYTES);
    EXPECT_EQ(BackBuffer, picture);
    EXPECT_EQ(picture[123], 7);

    destroy(current);
    EXPECT_EQ(vgaCurrentContext(), nullptr);
    vgaDestroyContext(nullptr);
    EXPECT_EQ(vgaCurrentContext(), nullptr);
}

TEST_F(ContextTest, FailedAllocationsLeaveNoContextAndAValidPicture) {
    cacheCell(1, 1, 1) = 3;
    // No room for the picture: the old one stays, nothing else changes.
    pc::setMemorySize(PC_FRAME_BYTES - 1);
    EXPECT_EQ(create(), nullptr);
    EXPECT_EQ(BackBuffer, pcFrameMemory());
    EXPECT_EQ(cacheCell(1, 1, 1), 3);

    // Room for the picture but not the record.
    pc::setMemorySize(PC_FRAME_BYTES);
    EXPECT_EQ(create(), nullptr);
    EXPECT_NE(BackBuffer, pcFrameMemory());
    EXPECT_TRUE(allZero(BackBuffer, PC_FRAME_BYTES));
    EXPECT_EQ(pc::memoryInUse(), PC_FRAME_BYTES);
    EXPECT_EQ(vgaCurrentContext(), nullptr);
    EXPECT_EQ(output, "");
}

bool refuseUnlit(std::uint32_t key) {
    return key == 0;
}

TEST_F(ContextTest, ABindingTheLibraryRefusesLeavesNothingCurrent) {
    struct RefusalCase {
        const char* name;
        std::uint16_t depth;
        bool dropFrameBuffer; // the binding has nothing to bind to
        bool (*refuses)(std::uint32_t);
        const char* message;
    };
    const RefusalCase cases[] = {
        {"RGB without a frame buffer", 32768, true, nullptr, ""},
        {"colour index, program refused", 256, false, refuseUnlit,
         "Colour-index rendering unavailable: the vertex program failed"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        output.clear();
        vgaColorDepth = VGA_DEPTH_RGB;
        VgaContext* previous = create();
        ASSERT_NE(previous, nullptr);
        vgaMakeCurrent(previous);
        ASSERT_EQ(vgaCurrentContext(), previous);

        vgaColorDepth = c.depth;
        VgaContext* context = create();
        ASSERT_NE(context, nullptr);
        if (c.dropFrameBuffer) {
            mesaDestroyFrameBuffer(context->frameBuffer);
            context->frameBuffer = nullptr;
        }
        mesaIndexRefuses = c.refuses;
        for (int attempt = 0; attempt < 2; ++attempt) {
            vgaMakeCurrent(context);
            EXPECT_EQ(vgaCurrentContext(), nullptr);
            EXPECT_EQ(mesaDriverOps(context->context)->queryBufferSize, nullptr);
            EXPECT_EQ(context->width, 0);
            EXPECT_EQ(context->height, 0);
        }
        mesaIndexRefuses = nullptr;
        // Reported by the binding, once.
        EXPECT_EQ(output.rfind(c.message, 0), 0u) << output;
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), *c.message ? 1 : 0) << output;
        // The context current before is no longer bound either: a viewport call reaches no one.
        glViewport(1, 2, 3, 4);
        vgaMakeCurrent(previous);
        EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, 320, 200}));
        destroy(context);
        destroy(previous);
    }
}

} // namespace
