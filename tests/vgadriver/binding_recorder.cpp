// The recording driver and the binding fixture.
#include "tests/vgadriver/binding_recorder.h"
#include "process/background_work.h"

#include <cstdarg>
#include <cstdio>

// Stands in for a real driver behind the binding. installRecorder points a context's driver slots
// at the functions below, which append a text line to this one global, and putRgbSpan also keeps
// the pixels it receives. The fixture opens a context on top of that, so a test draws with OpenGL
// and then compares the log or the picture. Driver calls can still be queued when an OpenGL call
// returns, so tests read through recorded(), which waits for them.
Recording recording;

Recording& recorded() {
    process::settleBackgroundWork();
    return recording;
}

namespace {

// The format attribute has the compiler check the arguments against the format string. It sits on
// a separate declaration because GCC rejects it in this position on a definition.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void log(const char* format, ...) {
    // Longer text is cut to 159 characters and still terminated.
    char line[160];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    recording.calls.emplace_back(line);
}

void recStateChanged(MesaContext* ctx) {
    recording.lastContext = ctx;
    log("stateChanged");
}
void recSetClearIndex(MesaContext*, std::uint32_t index) {
    log("setClearIndex %u", index);
}
void recSetClearColor(MesaContext*, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                      std::uint8_t a) {
    log("setClearColor %d %d %d %d", r, g, b, a);
}
void recClearBuffer(MesaContext* ctx, std::uint8_t all, std::int32_t x, std::int32_t y,
                    std::int32_t w, std::int32_t h) {
    recording.lastContext = ctx;
    // A full clear leaves its rectangle out of the log, so tests can match the line whatever x, y,
    // w and h hold.
    if (all != 0) {
        log("clearBuffer all");
    } else {
        log("clearBuffer %d %d %d %d", x, y, w, h);
    }
}
void recSetDrawIndex(MesaContext*, std::uint32_t index) {
    log("setDrawIndex %u", index);
}
void recSetDrawColor(MesaContext*, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    log("setDrawColor %d %d %d %d", r, g, b, a);
}
std::uint8_t recSelectBuffer(MesaContext*, std::uint32_t buffer) {
    log("selectBuffer %u", buffer);
    return 1;
}
void recQueryBufferSize(MesaContext* ctx, std::int32_t* width, std::int32_t* height) {
    recording.lastContext = ctx;
    log("queryBufferSize");
    *width = recording.bufferWidth;
    *height = recording.bufferHeight;
    // Every size query starts a fresh picture with all pixels unwritten, 32 x 16 = 512 of them by
    // default. at() computes its index from bufferWidth, so after a test changes the size the
    // picture fits again only once this has run.
    recording.picture.assign(static_cast<std::size_t>(*width) * *height, RecordedPixel{});
}
void recPutRgbSpan(MesaContext*, std::uint32_t n, std::int32_t x, std::int32_t y,
                   const std::uint8_t r[], const std::uint8_t g[], const std::uint8_t b[],
                   const std::uint8_t[], const std::uint8_t mask[]) {
    log("putRgbSpan %d", y);
    // The span is kept with its full length n, even where the mask drops pixels.
    recording.spans.push_back({y, n, x, mask != nullptr});
    for (std::uint32_t i = 0; i < n; ++i) {
        // A null mask writes the whole span. With x = 5, n = 3 and mask {1, 0, 1}, columns 5 and 7
        // are written and column 6 keeps what it had. at() checks no bounds, so the span must lie
        // inside the picture.
        if (mask == nullptr || mask[i] != 0) {
            recording.at(x + static_cast<std::int32_t>(i), y) = {true, r[i], g[i], b[i]};
        }
    }
}
// This writer and those after it log only their name and leave the picture alone, so a test sees
// that they were called but not what they drew.
void recPutFlatRgbSpan(MesaContext*, std::uint32_t, std::int32_t, std::int32_t,
                       const std::uint8_t[]) {
    log("putFlatRgbSpan");
}
void recPutRgbPixels(MesaContext*, std::uint32_t, const std::int32_t[], const std::int32_t[],
                     const std::uint8_t[], const std::uint8_t[], const std::uint8_t[],
                     const std::uint8_t[], const std::uint8_t[]) {
    log("putRgbPixels");
}
void recPutFlatRgbPixels(MesaContext*, std::uint32_t, const std::int32_t[], const std::int32_t[],
                         const std::uint8_t[]) {
    log("putFlatRgbPixels");
}
void recPutIndexSpan(MesaContext*, std::uint32_t, std::int32_t, std::int32_t, const std::uint32_t[],
                     const std::uint8_t[]) {
    log("putIndexSpan");
}
void recPutFlatIndexSpan(MesaContext*, std::uint32_t, std::int32_t, std::int32_t,
                         const std::uint8_t[]) {
    log("putFlatIndexSpan");
}
void recPutIndexPixels(MesaContext*, std::uint32_t, const std::int32_t[], const std::int32_t[],
                       const std::uint32_t[], const std::uint8_t[]) {
    log("putIndexPixels");
}
void recPutFlatIndexPixels(MesaContext*, std::uint32_t, const std::int32_t[], const std::int32_t[],
                           const std::uint8_t[]) {
    log("putFlatIndexPixels");
}
// The four readers store nothing in the caller's arrays.
void recGetIndexSpan(MesaContext*, std::uint32_t, std::int32_t, std::int32_t, std::uint32_t[]) {
    log("getIndexSpan");
}
void recGetRgbSpan(MesaContext*, std::uint32_t, std::int32_t, std::int32_t, std::uint8_t[],
                   std::uint8_t[], std::uint8_t[], std::uint8_t[]) {
    log("getRgbSpan");
}
void recGetIndexPixels(MesaContext*, std::uint32_t, const std::int32_t[], const std::int32_t[],
                       std::uint32_t[], const std::uint8_t[]) {
    log("getIndexPixels");
}
void recGetRgbPixels(MesaContext*, std::uint32_t, const std::int32_t[], const std::int32_t[],
                     std::uint8_t[], std::uint8_t[], std::uint8_t[], std::uint8_t[],
                     const std::uint8_t[]) {
    log("getRgbPixels");
}

} // namespace

// Slots not assigned here, such as the depth operations, keep what the binding put there.
void installRecorder(MesaContext* ctx) {
    DriverOps* ops = mesaDriverOps(ctx);
    ops->stateChanged = recStateChanged;
    ops->setClearIndex = recSetClearIndex;
    ops->setClearColor = recSetClearColor;
    ops->clearBuffer = recClearBuffer;
    ops->setDrawIndex = recSetDrawIndex;
    ops->setDrawColor = recSetDrawColor;
    ops->selectBuffer = recSelectBuffer;
    ops->queryBufferSize = recQueryBufferSize;
    ops->putRgbSpan = recPutRgbSpan;
    ops->putFlatRgbSpan = recPutFlatRgbSpan;
    ops->putRgbPixels = recPutRgbPixels;
    ops->putFlatRgbPixels = recPutFlatRgbPixels;
    ops->putIndexSpan = recPutIndexSpan;
    ops->putFlatIndexSpan = recPutFlatIndexSpan;
    ops->putIndexPixels = recPutIndexPixels;
    ops->putFlatIndexPixels = recPutFlatIndexPixels;
    ops->getIndexSpan = recGetIndexSpan;
    ops->getRgbSpan = recGetRgbSpan;
    ops->getIndexPixels = recGetIndexPixels;
    ops->getRgbPixels = recGetRgbPixels;
    ops->pointRasterizer = nullptr;
    ops->lineRasterizer = nullptr;
    ops->triangleRasterizer = nullptr;
}

// Opens nothing, so a test can change the buffer size before it calls open().
void BindingTest::SetUp() {
    recording = Recording{};
}

void BindingTest::TearDown() {
    // Closing comes first so that anything logged while the context goes away is wiped by the
    // reset.
    close();
    recording = Recording{};
}

// Overwrites all three pointers, so a second open() in one test needs a close() before it. A
// failed ASSERT here leaves only this function, not the calling test.
void BindingTest::open(bool rgb) {
    const float scale = rgb ? 255.0f : 0.0f;
    visual =
        mesaCreateVisual(rgb, false, false, 16, 8, 16, rgb ? 0 : 8, scale, scale, scale, scale);
    ASSERT_NE(visual, nullptr);
    context = mesaCreateContext(visual, nullptr, &recording);
    ASSERT_NE(context, nullptr);
    frameBuffer = mesaCreateFrameBuffer(visual);
    ASSERT_NE(frameBuffer, nullptr);
    ASSERT_TRUE(mesaMakeCurrent(context, frameBuffer));
    // Must precede the viewport call, whose size query has to reach recQueryBufferSize.
    installRecorder(context);
    mesaViewport(context, 0, 0, recording.bufferWidth, recording.bufferHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel, with the origin at the bottom left as in the picture.
    glOrtho(0, recording.bufferWidth, 0, recording.bufferHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Drops the calls logged by the set-up, so that counts start from zero.
    recording.calls.clear();
}

// The context goes before the frame buffer and visual it was using. Nulling the pointers keeps the
// close() in TearDown from destroying them again after a test has closed by itself.
void BindingTest::close() {
    mesaDestroyContext(context);
    mesaDestroyFrameBuffer(frameBuffer);
    mesaDestroyVisual(visual);
    context = nullptr;
    frameBuffer = nullptr;
    visual = nullptr;
}

void BindingTest::drawPoint(std::int32_t x, std::int32_t y, float red, float green, float blue) {
    glColor3f(red, green, blue);
    glBegin(GL_POINTS);
    // Half a unit reaches the pixel centre: x = 3 draws at 3.5, inside column 3, where 3.0 would
    // lie on the edge between two columns.
    glVertex2f(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
    glEnd();
}

void BindingTest::fillBuffer(float red, float green, float blue) {
    glColor3f(red, green, blue);
    // Takes the present size, while the projection keeps the size it had in open().
    glRectf(0.0f, 0.0f, static_cast<float>(recording.bufferWidth),
            static_cast<float>(recording.bufferHeight));
}
