// The binding's side of the driver contract, pinned with a recording driver: the operation
// table, state updates, viewport sizing, clear values, and colour clears that feed and present.
#include "process/background_work.h"
#include "tests/vgadriver/binding_recorder.h"
#include "vgadriver/mesa/mesa_driver_queue.h"

#include <GL/osmesa.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>

namespace {

using Calls = std::vector<std::string>;

// The test sets the first flag and the writer answers in the second. They are atomic because the
// writer may run on another thread.
std::atomic<bool> clearReturned{false};
std::atomic<bool> writerSawTheReturn{false};

// A span writer that waits (up to 2 s) for the test to say that glClear has returned.
void waitingPutRgbSpan(MesaContext*, std::uint32_t, std::int32_t, std::int32_t,
                       const std::uint8_t[], const std::uint8_t[], const std::uint8_t[],
                       const std::uint8_t[], const std::uint8_t[]) {
    // The wait is bounded (200 turns of 10 ms) because a writer called inside glClear would
    // otherwise wait for a return that cannot happen until it ends.
    for (int wait = 0; wait < 200 && !clearReturned; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Read once more after the loop, so a wait that ran out records false.
    writerSawTheReturn = clearReturned.load();
}

// For names that return at most four integers; a longer answer would overrun the array. Elements
// that the library does not fill stay 0.
std::array<GLint, 4> integers4(GLenum name) {
    std::array<GLint, 4> values{};
    glGetIntegerv(name, values.data());
    return values;
}

// The floating-point counterpart, with the same limit of four values.
std::array<GLfloat, 4> floats4(GLenum name) {
    std::array<GLfloat, 4> values{};
    glGetFloatv(name, values.data());
    return values;
}

// The slots as an array of 39 entries, for slot-by-slot checks.
std::array<void (*)(), 39> slots(MesaContext* ctx) {
    std::array<void (*)(), 39> entries{};
    // Stops the build if the table changes size, since the copy below would then be cut short or
    // read past its end.
    static_assert(sizeof entries == sizeof(DriverOps));
    std::memcpy(entries.data(), mesaDriverOps(ctx), sizeof entries);
    // The result is a copy, so a test must call this again to see slots changed later.
    return entries;
}

// The objects are made one by one here, because the slots must be seen before mesaMakeCurrent has
// had a chance to fill them.
TEST_F(BindingTest, ANewContextHasEmptySlotsAndMakeCurrentAddsOnlyTheDepthOperations) {
    visual = mesaCreateVisual(true, false, false, 16, 8, 16, 0, 255, 255, 255, 255);
    context = mesaCreateContext(visual, nullptr, nullptr);
    frameBuffer = mesaCreateFrameBuffer(visual);
    ASSERT_NE(context, nullptr);
    ASSERT_NE(frameBuffer, nullptr);
    for (auto entry : slots(context)) {
        EXPECT_EQ(entry, nullptr);
    }
    ASSERT_TRUE(mesaMakeCurrent(context, frameBuffer));
    // Taken again, since the earlier copy would still show the empty table.
    const auto entries = slots(context);
    for (int slot = 1; slot <= 39; ++slot) {
        SCOPED_TRACE(slot);
        // Slots are counted from 1, so slot 27 is element 26. The equality works both ways: slots
        // 27 to 32 must be filled and the other 33 must be empty.
        EXPECT_EQ(entries[slot - 1] != nullptr, slot >= 27 && slot <= 32);
    }
}

TEST_F(BindingTest, StateChangedRunsAtTheUpdateAfterMakeCurrentOrAStateChangeOnly) {
    open();
    // Neither flushing nor finishing brings about a state update, so the recorder stays empty.
    glFlush();
    glFinish();
    EXPECT_EQ(recorded().calls, Calls{});

    // The same pair is bound again, and the driver hears of it within the call, before any
    // drawing.
    ASSERT_TRUE(mesaMakeCurrent(context, frameBuffer));
    EXPECT_EQ(recorded().calls, Calls{"stateChanged"});
    EXPECT_EQ(recorded().lastContext, context);
    // Nothing changed since: the updates at glClear and glBegin call nothing.
    recorded().calls.clear();
    glClear(GL_DEPTH_BUFFER_BIT);
    glBegin(GL_TRIANGLES);
    glEnd();
    EXPECT_EQ(recorded().calls, Calls{});

    // One call after a state change, at the next update only; vertex data, queries and
    // finishing change no state.
    const GLfloat indexes[3] = {1.0f, 2.0f, 3.0f};
    // The name decides the expected result below: a name with a comma stands for a group of calls
    // that change no state, so a new entry must be named accordingly.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"glEnable", [] { glEnable(GL_DEPTH_TEST); }},
        {"glRotatef", [] { glRotatef(5.0f, 0.0f, 0.0f, 1.0f); }},
        {"glShadeModel", [] { glShadeModel(GL_FLAT); }},
        {"glClearColor", [] { glClearColor(0.0f, 0.0f, 0.0f, 0.0f); }},
        {"glMaterialfv", [&] { glMaterialfv(GL_FRONT, GL_COLOR_INDEXES, indexes); }},
        {"glViewport", [] { glViewport(0, 0, 32, 16); }},
        {"glColor, glNormal, glFlush, glGetIntegerv",
         [] {
             glColor3f(1.0f, 0.0f, 0.0f);
             glNormal3f(0.0f, 0.0f, 1.0f);
             glFlush();
             GLint box[4];
             glGetIntegerv(GL_SCISSOR_BOX, box);
         }},
    };
    for (const auto& [name, call] : cases) {
        SCOPED_TRACE(name);
        // Emptied before the call, so that a notice sent too early, by the state change itself, is
        // counted as well.
        recorded().calls.clear();
        call();
        // The first glBegin uses up the pending notice; the second pass and the clear after it
        // give a repeated notice its chance to show.
        for (int pass = 0; pass < 2; ++pass) {
            glBegin(GL_POINTS);
            glEnd();
        }
        glClear(GL_DEPTH_BUFFER_BIT);
        // One notice is expected for a single state change, none for the group with commas in its
        // name.
        EXPECT_EQ(recorded().count("stateChanged"), std::strchr(name, ',') == nullptr ? 1 : 0);
    }

    // The depth slots are the library's and are rewritten at each update, changed or not.
    mesaDriverOps(context)->depthSpanAsValues = nullptr;
    // A clear of the stencil alone is enough to run the update that fills the slot emptied just
    // above.
    glClear(GL_STENCIL_BUFFER_BIT);
    EXPECT_NE(mesaDriverOps(context)->depthSpanAsValues, nullptr);
}

TEST_F(BindingTest, EveryValidViewportAsksTheBufferSizeAndTheBuffersFollowIt) {
    open();
    // The asks field says whether the driver should be asked for its buffer size at all.
    struct Case {
        GLint x, y;
        GLsizei width, height;
        bool asks;
        GLenum error;
    };
    // A size of 0 is valid in OpenGL and still asks; a negative one is an error and must not reach
    // the driver.
    const Case cases[] = {
        {0, 0, 32, 16, true, GL_NO_ERROR},       {5, 7, 1, 1, true, GL_NO_ERROR},
        {0, 0, 0, 0, true, GL_NO_ERROR},         {0, 0, -1, 16, false, GL_INVALID_VALUE},
        {0, 0, 32, -4, false, GL_INVALID_VALUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        recorded().calls.clear();
        glViewport(c.x, c.y, c.width, c.height);
        EXPECT_EQ(recorded().count("queryBufferSize"), c.asks ? 1 : 0);
        // Reading the error also resets it, so the next case starts without one.
        EXPECT_EQ(glGetError(), c.error);
    }

    // Between glBegin and glEnd the library refuses without asking.
    glBegin(GL_POINTS);
    recorded().calls.clear();
    // The recorder was emptied after glBegin, so what glBegin itself may have called does not
    // count against this refusal.
    glViewport(0, 0, 32, 16);
    glEnd();
    EXPECT_EQ(recorded().calls, Calls{});
    // The error is read after glEnd because glGetError is not allowed inside the pair.
    EXPECT_EQ(glGetError(), GL_INVALID_OPERATION);

    // A new answer re-creates the library's buffers at that size; the scissor box started as
    // the whole first buffer.
    EXPECT_EQ(integers4(GL_SCISSOR_BOX), (std::array<GLint, 4>{0, 0, 32, 16}));
    GLint width = 0, height = 0, bytes = 0;
    void* depth = nullptr;
    // The depth buffer's size stands for that of the library's buffers, which the program cannot
    // otherwise see.
    ASSERT_TRUE(OSMesaGetDepthBuffer(OSMesaGetCurrentContext(), &width, &height, &bytes, &depth));
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 16);
    recorded().bufferWidth = 20;
    recorded().bufferHeight = 10;
    // The new answer takes effect here, at the next viewport call. The buffers follow what the
    // driver answers, which this test keeps equal to the viewport's size.
    glViewport(0, 0, 20, 10);
    ASSERT_TRUE(OSMesaGetDepthBuffer(OSMesaGetCurrentContext(), &width, &height, &bytes, &depth));
    EXPECT_EQ(width, 20);
    EXPECT_EQ(height, 10);
    EXPECT_EQ(integers4(GL_VIEWPORT), (std::array<GLint, 4>{0, 0, 20, 10}));

    // A size OSMesa cannot render keeps the buffers.
    recorded().bufferWidth = 0;
    glViewport(0, 0, 20, 10);
    ASSERT_TRUE(OSMesaGetDepthBuffer(OSMesaGetCurrentContext(), &width, &height, &bytes, &depth));
    // The width of 0 was refused, so the buffers from the answer of 20 x 10 are still in use.
    EXPECT_EQ(width, 20);
}

// Two contexts share one recorder, and lastContext tells which of them an operation was called
// for.
TEST_F(BindingTest, ViewportOnAContextThatIsNotCurrentLeavesTheCurrentOneBound) {
    open();
    MesaContext* other = mesaCreateContext(visual, nullptr, nullptr);
    MesaFrameBuffer* otherBuffer = mesaCreateFrameBuffer(visual);
    ASSERT_TRUE(mesaMakeCurrent(other, otherBuffer));
    installRecorder(other);
    // The library's context can be read only while it is current, so its handle is noted now for
    // the comparison after the switch back.
    OSMesaContext otherLibrary = OSMesaGetCurrentContext();
    ASSERT_TRUE(mesaMakeCurrent(context, frameBuffer));
    OSMesaContext mine = OSMesaGetCurrentContext();
    recorded().calls.clear();

    mesaViewport(other, 0, 0, 8, 8);
    EXPECT_EQ(recorded().calls, Calls{"queryBufferSize"});
    EXPECT_EQ(recorded().lastContext, other);
    // The call may bind the other context to size its buffers, but must have put this one back by
    // the time it returns.
    EXPECT_EQ(OSMesaGetCurrentContext(), mine);
    ASSERT_TRUE(mesaMakeCurrent(other, otherBuffer));
    EXPECT_EQ(OSMesaGetCurrentContext(), otherLibrary);
    // The viewport was stored in the other context although it was not current at the call.
    EXPECT_EQ(integers4(GL_VIEWPORT), (std::array<GLint, 4>{0, 0, 8, 8}));
    // Both are locals of this test and so are destroyed here, the context before the frame buffer
    // it is bound to.
    mesaDestroyContext(other);
    mesaDestroyFrameBuffer(otherBuffer);
}

TEST_F(BindingTest, ClearValuesReachTheDriverClampedScaledAndTruncated) {
    open();
    struct Case {
        std::array<float, 4> color;
        const char* call;
    };
    // Each component is held to 0 .. 1, multiplied by 255 and truncated: 0.5 gives 127.5 and so
    // 127, 0.999 gives 254.745 and so 254. NaN becomes 0.
    const Case cases[] = {
        {{1.0f, 0.5f, 0.0f, 0.0f}, "setClearColor 255 127 0 0"},
        {{2.0f, -1.0f, 0.999f, NAN}, "setClearColor 255 0 254 0"},
    };
    for (const Case& c : cases) {
        recorded().calls.clear();
        glClearColor(c.color[0], c.color[1], c.color[2], c.color[3]);
        // The driver hears of the colour at once, inside glClearColor, and no other operation
        // comes with it.
        EXPECT_EQ(recorded().calls, Calls{c.call});
    }
    glClearColor(1.0f, 0.5f, 0.0f, 0.25f);
    // Scaling is for the driver alone; the program reads back the floats it set.
    EXPECT_EQ(floats4(GL_COLOR_CLEAR_VALUE), (std::array<GLfloat, 4>{1.0f, 0.5f, 0.0f, 0.25f}));

    // The clear index is the library's alone in an RGB visual.
    recorded().calls.clear();
    glClearIndex(3.0f);
    EXPECT_EQ(recorded().calls, Calls{});
    GLfloat index = 0;
    glGetFloatv(GL_INDEX_CLEAR_VALUE, &index);
    EXPECT_EQ(index, 3.0f);
}

TEST_F(BindingTest, AColourIndexVisualGetsTheClearIndexRoundedAndMaskedAndFeedsItsIndexWriter) {
    open(false);
    // The index is rounded and its low 8 bits are kept: 5.6 gives 6, 300 gives 300 - 256 = 44 and
    // -1 gives 255. Infinity becomes 0.
    const std::pair<float, const char*> cases[] = {
        {5.0f, "setClearIndex 5"},    {5.6f, "setClearIndex 6"},     {300.0f, "setClearIndex 44"},
        {-1.0f, "setClearIndex 255"}, {INFINITY, "setClearIndex 0"},
    };
    for (const auto& [value, call] : cases) {
        recorded().calls.clear();
        glClearIndex(value);
        EXPECT_EQ(recorded().calls, Calls{call});
    }
    recorded().calls.clear();
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    // The mirror of the RGB case: here the clear colour stays with the library and the driver is
    // not told.
    EXPECT_EQ(recorded().calls, Calls{});

    // The drawn row goes to the index writer (what it receives: tests/vgadriver/index_*).
    drawPoint(1, 1, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The order matters: the driver learns of the state first, then receives the drawn row, and
    // clears last.
    EXPECT_EQ(recorded().calls, (Calls{"stateChanged", "putIndexSpan", "clearBuffer all"}));
}

TEST_F(BindingTest, AColourClearFeedsThePixelsDrawnBottomUpThenClears) {
    open();
    glClear(GL_COLOR_BUFFER_BIT); // nothing drawn yet
    EXPECT_EQ(recorded().calls, (Calls{"stateChanged", "clearBuffer all"}));
    EXPECT_EQ(recorded().lastContext, context);

    // The points are drawn out of row order, the topmost first, to show that the feed does not
    // follow drawing order.
    drawPoint(3, 9, 1.0f, 0.5f, 0.25f);
    drawPoint(0, 2, 0.0f, 1.0f, 0.0f);
    drawPoint(31, 2, 0.2f, 0.4f, 0.6f);
    glColor3f(0.0f, 0.0f, 1.0f);
    glRectf(0.0f, 5.0f, 32.0f, 6.0f); // row 5 whole
    // Leaves out the stateChanged that drawing brought about, so the list below holds the clear's
    // own calls.
    recorded().calls.clear();
    glClear(GL_COLOR_BUFFER_BIT);
    // Rows come in rising order and undrawn rows are skipped. The two points in row 2 travel in
    // one span.
    EXPECT_EQ(recorded().calls,
              (Calls{"putRgbSpan 2", "putRgbSpan 5", "putRgbSpan 9", "clearBuffer all"}));
    ASSERT_EQ(recorded().spans.size(), 3u);
    for (const RecordedSpan& span : recorded().spans) {
        EXPECT_EQ(span.x, 0);
        EXPECT_EQ(span.n, 32u);
        // A span covers the full width of 32, with a mask to mark the drawn pixels. Row 5 was
        // drawn whole and so needs none.
        EXPECT_EQ(span.masked, span.y != 5);
    }
    // Components are the library's colour times 255, truncated.
    const auto rgb = [](const RecordedPixel& p) {
        return std::array<int, 3>{p.red, p.green, p.blue};
    };
    // 0.5 times 255 is 127.5 and 0.25 times 255 is 63.75, so truncation gives 127 and 63 where
    // rounding would give 128 and 64.
    EXPECT_EQ(rgb(recorded().at(3, 9)), (std::array<int, 3>{255, 127, 63}));
    EXPECT_EQ(rgb(recorded().at(0, 2)), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(rgb(recorded().at(31, 2)), (std::array<int, 3>{51, 102, 153}));
    EXPECT_EQ(rgb(recorded().at(17, 5)), (std::array<int, 3>{0, 0, 255}));
    int written = 0;
    for (const RecordedPixel& p : recorded().picture) {
        written += p.written;
    }
    // The three points and the full row, which proves that the masks let no undrawn pixel through.
    EXPECT_EQ(written, 3 + 32);

    // The clear left nothing drawn: the next one feeds nothing.
    recorded().calls.clear();
    // Spans are kept apart from the call names, so both lists have to be emptied.
    recorded().spans.clear();
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(recorded().calls, (Calls{"clearBuffer all"}));
}

TEST_F(BindingTest, UndrawnPixelsAreNeverHandedOverWhateverTheClearColour) {
    open();
    // White would be easy to mistake for drawing if the feed looked at colours, and the alpha of 2
    // tells a clamped value from the one that was set.
    glClearColor(1.0f, 1.0f, 1.0f, 2.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The second clear would feed the white left by the first, if a cleared pixel counted as
    // drawn.
    glClear(GL_COLOR_BUFFER_BIT);
    drawPoint(4, 4, 0.0f, 1.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // One span over three clears: the first two had nothing to hand over.
    ASSERT_EQ(recorded().spans.size(), 1u);
    EXPECT_EQ(recorded().spans[0].y, 4);
    for (std::int32_t y = 0; y < 16; ++y) {
        for (std::int32_t x = 0; x < 32; ++x) {
            EXPECT_EQ(recorded().at(x, y).written, x == 4 && y == 4);
        }
    }
    // The program's clear colour stays as it set it, unclamped.
    EXPECT_EQ(floats4(GL_COLOR_CLEAR_VALUE), (std::array<GLfloat, 4>{1.0f, 1.0f, 1.0f, 1.0f}));
    // With clamping off the query returns the stored value, so the alpha now reads 2 where it read
    // 1 above.
    glClampColor(GL_CLAMP_FRAGMENT_COLOR, GL_FALSE);
    EXPECT_EQ(floats4(GL_COLOR_CLEAR_VALUE), (std::array<GLfloat, 4>{1.0f, 1.0f, 1.0f, 2.0f}));
}

TEST_F(BindingTest, AScissoredClearPassesTheBoxClearsTheWholeStoreAndKeepsTheProgramsState) {
    open();
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClearDepth(1.0);
    // Gives the whole depth buffer the far value 1.0, the background for the box cleared to 0.5
    // later.
    glClear(GL_DEPTH_BUFFER_BIT);
    fillBuffer(1.0f, 0.0f, 0.0f);
    glEnable(GL_SCISSOR_TEST);
    glScissor(2, 3, 5, 4);
    glClearDepth(0.5);
    recorded().calls.clear();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // All 16 rows are handed over, though the box spans rows 3 to 6 alone: the scissor limits the
    // clear, not the picture drawn before it.
    EXPECT_EQ(recorded().count("putRgbSpan"), 16);
    EXPECT_EQ(recorded().calls.back(), "clearBuffer 2 3 5 4");

    // Resetting the whole store needs the scissor and other settings out of the way for a moment,
    // so this and the next checks make sure that the program finds its own values again.
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(integers4(GL_SCISSOR_BOX), (std::array<GLint, 4>{2, 3, 5, 4}));
    EXPECT_EQ(floats4(GL_COLOR_CLEAR_VALUE), (std::array<GLfloat, 4>{0.25f, 0.5f, 0.75f, 1.0f}));
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);

    // The depth clear kept to the box; the store was reset outside it too.
    std::uint32_t row[32];
    mesaDriverOps(context)->depthSpanAsValues(context, 32, 0, 3, row);
    EXPECT_EQ(row[1], 0xFFFFFFu);
    // The box covers x from 2 to 6, so elements 2 and 6 are its edges and 1 and 7 lie just
    // outside. Half of the 24-bit maximum 0xFFFFFF is 8388607.5, hence the tolerance of 1 around
    // 0x800000.
    EXPECT_NEAR(row[2], 0x800000u, 1.0);
    EXPECT_NEAR(row[6], 0x800000u, 1.0);
    EXPECT_EQ(row[7], 0xFFFFFFu);
    recorded().calls.clear();
    glClear(GL_COLOR_BUFFER_BIT);
    // The scissor is still on, so red pixels outside the box would be fed again here had the
    // previous clear reset only the box.
    EXPECT_EQ(recorded().count("putRgbSpan"), 0);
}

TEST_F(BindingTest, ClearsWithoutTheColourBitOrUnderAPartialMaskNeitherFeedNorPresent) {
    open();
    drawPoint(1, 1, 1.0f, 1.0f, 1.0f);
    // Every buffer but the colour one, so the point drawn above must stay waiting in the store.
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_ACCUM_BUFFER_BIT);
    EXPECT_EQ(recorded().count("putRgbSpan"), 0);
    EXPECT_EQ(recorded().count("clearBuffer"), 0);

    // A partial mask clears the box in the written channels; it reaches the writers, with the
    // pixel drawn before, at the next full clear.
    glClearColor(0.5f, 1.0f, 1.0f, 0.0f);
    // Only red and green are written, so a cleared pixel keeps its blue of 0 although the clear
    // colour has blue at 1.
    glColorMask(GL_TRUE, GL_TRUE, GL_FALSE, GL_FALSE);
    glEnable(GL_SCISSOR_TEST);
    // Two pixels, (4, 4) and (5, 4).
    glScissor(4, 4, 2, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The masked clear acts as drawing: it changes the store, and the driver hears nothing of it
    // yet.
    EXPECT_EQ(recorded().count("putRgbSpan"), 0);
    EXPECT_EQ(recorded().count("clearBuffer"), 0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(recorded().count("clearBuffer"), 1);
    const auto rgb = [](const RecordedPixel& p) {
        return std::array<int, 4>{p.written, p.red, p.green, p.blue};
    };
    EXPECT_EQ(rgb(recorded().at(1, 1)), (std::array<int, 4>{1, 255, 255, 255}));
    // Red is 0.5 times 255, truncated to 127; green is full and blue was masked out.
    EXPECT_EQ(rgb(recorded().at(4, 4)), (std::array<int, 4>{1, 127, 255, 0}));
    EXPECT_EQ(rgb(recorded().at(5, 4)), (std::array<int, 4>{1, 127, 255, 0}));
    // The neighbours to the right of the box and above it must not count as drawn.
    EXPECT_EQ(rgb(recorded().at(6, 4)), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(rgb(recorded().at(4, 5)), (std::array<int, 4>{0, 0, 0, 0}));
}

TEST_F(BindingTest, BadClearsAreTheLibrarysErrorsAndReachNoDriverOperation) {
    open();
    drawPoint(1, 1, 1.0f, 1.0f, 1.0f);
    recorded().calls.clear();
    // This bit names no buffer, and the library refuses the whole call.
    glClear(0x80000000u);
    EXPECT_EQ(glGetError(), GL_INVALID_VALUE);
    glBegin(GL_POINTS);
    glClear(GL_COLOR_BUFFER_BIT);
    // Both calls inside the pair are refused, but the library keeps one error until it is read, so
    // a single check after glEnd serves for the two.
    glClearColor(1.0f, 0.0f, 0.0f, 0.0f);
    glEnd();
    EXPECT_EQ(glGetError(), GL_INVALID_OPERATION);
    EXPECT_EQ(recorded().calls, Calls{}); // no state has changed since the drawing
    // A mode beyond OpenGL 1.1's primitives is refused and opens no pair.
    glBegin(GL_TRIANGLES_ADJACENCY);
    EXPECT_EQ(glGetError(), GL_INVALID_ENUM);
    // A viewport call inside an open pair would be an invalid operation, so its success proves
    // that the refused glBegin opened none.
    glViewport(0, 0, 32, 16);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

TEST_F(BindingTest, VisualsBeyondTheBitLimitsOrScalesAreRefused) {
    struct Case {
        int depth, stencil, accum, index;
        float scale;
        bool made;
    };
    // The first case sits on the limits of 16 depth, 8 stencil and 16 accumulation bits. The
    // refused ones each change one value of it, such as 17 depth bits or a scale of 256.
    const Case cases[] = {
        {16, 8, 16, 0, 255.0f, true},  {0, 0, 0, 0, 1.0f, true},
        {17, 8, 16, 0, 255.0f, false}, {16, 9, 16, 0, 255.0f, false},
        {16, 8, 17, 0, 255.0f, false}, {-1, 8, 16, 0, 255.0f, false},
        {16, 8, 16, 0, 256.0f, false}, {16, 8, 16, 33, 255.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " " << c.stencil << " " << c.accum << " "
                                        << c.index << " " << c.scale);
        // One scale goes to all four components, so a refusal does not tell which of them caused
        // it.
        MesaVisual* made = mesaCreateVisual(true, false, false, c.depth, c.stencil, c.accum,
                                            c.index, c.scale, c.scale, c.scale, c.scale);
        EXPECT_EQ(made != nullptr, c.made);
        // For a refused visual this passes null, which the destroy function accepts.
        mesaDestroyVisual(made);
    }
    // A colour-index visual's scales of 0 are not in the way.
    MesaVisual* index = mesaCreateVisual(false, false, false, 16, 8, 16, 8, 0, 0, 0, 0);
    EXPECT_NE(index, nullptr);
    mesaDestroyVisual(index);
    // Without a visual there is nothing to build from, and both creators answer null.
    EXPECT_EQ(mesaCreateContext(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(mesaCreateFrameBuffer(nullptr), nullptr);
}

TEST_F(BindingTest, DestroyingInAnyOrderLeavesNoContextCurrent) {
    open();
    // The visual goes first, while a context made from it is still current and about to draw.
    mesaDestroyVisual(visual);
    visual = nullptr;
    drawPoint(2, 2, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(recorded().count("putRgbSpan"), 1); // the context kept its visual's settings

    // Destroying the frame buffer in use unbinds its context.
    mesaDestroyFrameBuffer(frameBuffer);
    // The fixture's pointer is emptied along with the object, so that nothing can use or destroy
    // it a second time.
    frameBuffer = nullptr;
    EXPECT_EQ(OSMesaGetCurrentContext(), nullptr);
    recorded().calls.clear();
    // With no context current, neither call may reach the driver, although the context and its
    // operation table still exist.
    glClear(GL_COLOR_BUFFER_BIT);
    glViewport(0, 0, 4, 4);
    EXPECT_EQ(recorded().calls, Calls{});

    visual = mesaCreateVisual(true, false, false, 16, 8, 16, 0, 255, 255, 255, 255);
    frameBuffer = mesaCreateFrameBuffer(visual);
    // The context outlives its frame buffer and works again with a new one, even one made from a
    // different visual.
    ASSERT_TRUE(mesaMakeCurrent(context, frameBuffer));
    EXPECT_NE(OSMesaGetCurrentContext(), nullptr);
    // Destroying the current context must unbind it as well, or the library would go on with a
    // context that is gone.
    mesaDestroyContext(context);
    context = nullptr;
    EXPECT_EQ(OSMesaGetCurrentContext(), nullptr);
    mesaDestroyContext(nullptr);
    mesaDestroyFrameBuffer(nullptr);
    mesaDestroyVisual(nullptr);
    MesaContext* unbound = mesaCreateContext(visual, nullptr, nullptr);
    // Binding without a frame buffer is refused with false.
    EXPECT_FALSE(mesaMakeCurrent(unbound, nullptr));
    mesaDestroyContext(unbound);
}

// The writers run behind the program's back once the clear has returned; finishing the
// background work waits for them.
TEST_F(BindingTest, TheClearReturnsBeforeTheWritersRunAndASettleWaitsForThem) {
    open();
    mesaDriverOps(context)->putRgbSpan = waitingPutRgbSpan;
    // The flags are global and keep their values from an earlier run in the same process, so they
    // are reset before the writer can start.
    clearReturned = false;
    writerSawTheReturn = false;
    mesaFeedHereAllowed = false; // as for pictures that come back to back
    drawPoint(1, 1, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Set once glClear is back. A writer called inside glClear would have timed out before this
    // and recorded false.
    clearReturned = true;
    // The writer's answer may be read only after this wait; until then it may still be running.
    process::settleBackgroundWork();
    // Put back before the checks, because the setting is global and other tests depend on it.
    mesaFeedHereAllowed = true;
    EXPECT_TRUE(writerSawTheReturn);
    EXPECT_EQ(recorded().count("clearBuffer"), 1);
}

// After the program's thread was idle, the picture is fed before the clear returns.
TEST_F(BindingTest, AClearAfterIdleTimeFeedsThePictureBeforeItReturns) {
    open();
    // Static because the writer below must be a lambda without captures to become a plain function
    // pointer. Being static, it also keeps its value, hence the reset on the next line.
    static std::atomic<int> spans;
    spans = 0;
    mesaDriverOps(context)->putRgbSpan = [](MesaContext*, std::uint32_t, std::int32_t, std::int32_t,
                                            const std::uint8_t[], const std::uint8_t[],
                                            const std::uint8_t[], const std::uint8_t[],
                                            const std::uint8_t[]) { ++spans; };
    glClear(GL_COLOR_BUFFER_BIT);
    // Finishes the first clear's work, so that nothing is left in the background when the second
    // picture begins.
    process::settleBackgroundWork();
    drawPoint(1, 1, 1.0f, 1.0f, 1.0f);
    // The 50 ms of sleep are the idle time that lets the next clear feed the picture itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(spans, 1); // before any settle: the span was written on this thread
    process::settleBackgroundWork();
    // The clears may still run in the background after glClear returns, so they are counted only
    // after the wait.
    EXPECT_EQ(recorded().count("clearBuffer"), 2);
}

} // namespace
