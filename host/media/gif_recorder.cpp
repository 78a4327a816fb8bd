#include "gif_recorder.h"

#include "machine.h"
#include "pacing.h"
#include "pc.h"
#include "screen_colours.h"
#include "screenshot.h"
#include "terminal_text.h"
#include "write_whole.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int MIN_DELAY_CS = 2; // viewers show shorter delays as 10 cs

struct Frame {
    pc::ScreenImage image;
    pc::DacTable dac{};
    std::uint32_t passes = 0; // key-waiting tests it stayed on the screen
    Clock::time_point takenAt{};
};

struct Recorder {
    bool active = false;
    std::string path;
    std::uint32_t frameLimit = 0;
    bool aspect = false;
    std::uint32_t frames = 0; // taken so far, the pending one included
    bool limitReached = false;
    std::string failure; // an encoder error: the recording stops there

    GifFileType* gif = nullptr;
    std::vector<std::uint8_t> encoded; // the GIF so far
    pc::DacTable globalDac{};          // the first frame's palette: the file's global map
    bool havePending = false;
    Frame pending; // taken, not yet encoded: its delay is known when the next one comes
    bool haveWritten = false;
    Frame written;             // the last frame encoded, for the changed rectangle
    double exactCs = 0;        // the recording's length so far, in centiseconds
    std::uint64_t givenCs = 0; // the sum of the delays given so far
};

Recorder recorder;

int appendOutput(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

void noteFailure(const char* what, int error) {
    if (recorder.failure.empty()) {
        recorder.failure = std::string(what) + ": " + GifErrorString(error);
    }
}

ColorMapObject* makeMap(const pc::DacTable& dac) {
    const pc::RgbPalette palette = pc::expandPalette(dac);
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i) {
        colours[i].Red = palette[i * 3];
        colours[i].Green = palette[i * 3 + 1];
        colours[i].Blue = palette[i * 3 + 2];
    }
    return GifMakeMapObject(256, colours);
}

// Opens the encoder with the first frame's palette as the global map, looping for ever.
bool openEncoder(const Frame& first) {
    int error = 0;
    recorder.gif = EGifOpen(&recorder.encoded, appendOutput, &error);
    if (recorder.gif == nullptr) {
        noteFailure("cannot start the encoder", error);
        return false;
    }
    EGifSetGifVersion(recorder.gif, true);
    recorder.globalDac = first.dac;
    ColorMapObject* map = makeMap(first.dac);
    int ok = EGifPutScreenDesc(recorder.gif, first.image.width, first.image.height, 8, 0, map);
    GifFreeMapObject(map);
    static const GifByteType netscape[] = "NETSCAPE2.0";
    static const GifByteType loopForever[] = {1, 0, 0};
    if (ok == GIF_OK) {
        ok = EGifPutExtensionLeader(recorder.gif, APPLICATION_EXT_FUNC_CODE);
    }
    if (ok == GIF_OK) {
        ok = EGifPutExtensionBlock(recorder.gif, 11, netscape);
    }
    if (ok == GIF_OK) {
        ok = EGifPutExtensionBlock(recorder.gif, 3, loopForever);
    }
    if (ok == GIF_OK) {
        ok = EGifPutExtensionTrailer(recorder.gif);
    }
    if (ok != GIF_OK) {
        noteFailure("cannot start the animation", recorder.gif->Error);
        return false;
    }
    return true;
}

// The time a frame stayed on the screen, in centiseconds: its passes at the machine's speed,
// or the time measured when the machine is not paced.
double durationCs(const Frame& frame, Clock::time_point end) {
    if (pc::machineSpeed() > 0) {
        std::uint32_t passes = frame.passes > 0 ? frame.passes : 1;
        return passes * 100.0 / pc::machineSpeed();
    }
    return std::chrono::duration<double>(end - frame.takenAt).count() * 100.0;
}

// The delay for the frame, rounded so that the delays add up to the recording's length.
int delayFor(double cs) {
    recorder.exactCs += cs;
    auto target = static_cast<std::int64_t>(std::llround(recorder.exactCs));
    std::int64_t delay = target - static_cast<std::int64_t>(recorder.givenCs);
    if (delay < MIN_DELAY_CS) {
        delay = MIN_DELAY_CS;
    }
    if (delay > 65535) {
        delay = 65535;
    }
    recorder.givenCs += static_cast<std::uint64_t>(delay);
    return static_cast<int>(delay);
}

// Encodes the pending frame. When its palette is the previous frame's, only the rectangle
// that changed is stored over the previous picture; otherwise the whole picture, with a map
// of its own when the palette is not the global one.
void encodePending(Clock::time_point end) {
    const Frame& frame = recorder.pending;
    if (recorder.gif == nullptr && !openEncoder(frame)) {
        return;
    }
    const int width = frame.image.width;
    int left = 0, top = 0, right = width - 1, bottom = frame.image.height - 1;
    if (recorder.haveWritten && recorder.written.dac == frame.dac) {
        const std::uint8_t* now = frame.image.pixels.data();
        const std::uint8_t* before = recorder.written.image.pixels.data();
        left = width;
        right = -1;
        top = -1;
        bottom = -1;
        for (int y = 0; y < frame.image.height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (now[y * width + x] != before[y * width + x]) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    if (top < 0) {
                        top = y;
                    }
                    bottom = y;
                }
            }
        }
        if (right < 0) { // nothing changed after all: one pixel carries the frame's time
            left = right = top = bottom = 0;
        }
    }
    GraphicsControlBlock control;
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delayFor(durationCs(frame, end));
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    ColorMapObject* local = frame.dac == recorder.globalDac ? nullptr : makeMap(frame.dac);
    int ok = EGifPutExtension(recorder.gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
    if (ok == GIF_OK) {
        ok = EGifPutImageDesc(recorder.gif, left, top, right - left + 1, bottom - top + 1, false,
                              local);
    }
    for (int y = top; ok == GIF_OK && y <= bottom; ++y) {
        ok = EGifPutLine(recorder.gif,
                         const_cast<GifPixelType*>(&frame.image.pixels[y * width + left]),
                         right - left + 1);
    }
    if (local != nullptr) {
        GifFreeMapObject(local);
    }
    if (ok != GIF_OK) {
        noteFailure("cannot encode a frame", recorder.gif->Error);
        return;
    }
    recorder.written = frame;
    recorder.haveWritten = true;
}

bool sameAsPending(const std::uint8_t* frameMemory, const pc::DacTable& dac) {
    if (!(recorder.pending.dac == dac)) {
        return false;
    }
    const pc::ScreenImage& image = recorder.pending.image;
    if (!recorder.aspect) {
        return std::memcmp(image.pixels.data(), frameMemory, PC_FRAME_BYTES) == 0;
    }
    for (int row = 0; row < PC_SCREEN_HEIGHT; ++row) {
        // Row r of the screen is row r * 6 / 5 of the stretched picture (and maybe the next).
        int stretched = (row * 6 + 4) / 5;
        if (std::memcmp(&image.pixels[static_cast<std::size_t>(stretched) * PC_SCREEN_WIDTH],
                        frameMemory + static_cast<std::size_t>(row) * PC_SCREEN_WIDTH,
                        PC_SCREEN_WIDTH) != 0) {
            return false;
        }
    }
    return true;
}

// Takes the screen as the next frame, unless it shows what the last one showed.
void takeScreen() {
    if (!recorder.active || !recorder.failure.empty() || pcVideoMode() != PC_MODE_13H) {
        return;
    }
    const pc::DacTable& dac = pc::dacTable();
    if (recorder.havePending && sameAsPending(pcFrameMemory(), dac)) {
        return;
    }
    if (recorder.frames >= recorder.frameLimit) {
        recorder.limitReached = true;
        return;
    }
    const Clock::time_point now = Clock::now();
    if (recorder.havePending) {
        encodePending(now);
    }
    recorder.pending.image = pc::screenImage(recorder.aspect);
    recorder.pending.dac = dac;
    recorder.pending.passes = 0;
    recorder.pending.takenAt = now;
    recorder.havePending = true;
    ++recorder.frames;
}

// Copies the encoded animation into the file being written.
bool fillWithEncoded(std::FILE* file, std::string& reason) {
    const std::vector<std::uint8_t>& data = recorder.encoded;
    if (std::fwrite(data.data(), 1, data.size(), file) != data.size()) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

namespace pc {

bool checkRecordPath(const std::string& path, std::string& reason) {
    if (path.empty()) {
        reason = "empty path";
        return false;
    }
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        reason = "is a folder";
        return false;
    }
    std::string probe = path + ".tmp.XXXXXX";
    int fd = mkstemp(probe.data());
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    close(fd);
    unlink(probe.c_str());
    return true;
}

void startRecording(std::string path, std::uint32_t frameLimit, bool aspect) {
    resetRecording();
    recorder.active = true;
    recorder.path = std::move(path);
    recorder.frameLimit = frameLimit;
    recorder.aspect = aspect;
}

bool recording() {
    return recorder.active;
}

void recordPass() {
    if (!recorder.active) {
        return;
    }
    takeScreen();
    if (recorder.havePending) {
        ++recorder.pending.passes;
    }
}

bool finishRecording() {
    if (!recorder.active) {
        return true;
    }
    takeScreen();
    if (recorder.havePending && recorder.failure.empty()) {
        encodePending(Clock::now());
    }
    std::string reason = recorder.failure;
    if (reason.empty() && recorder.gif == nullptr) {
        reason = "no picture reached the screen";
    }
    if (recorder.gif != nullptr) {
        int error = 0;
        if (EGifCloseFile(recorder.gif, &error) != GIF_OK && reason.empty()) {
            reason = std::string("cannot end the animation: ") + GifErrorString(error);
        }
        recorder.gif = nullptr;
    }
    bool written = reason.empty() && writeWhole(recorder.path, fillWithEncoded, reason);
    if (!written) {
        std::fprintf(stderr, "ripplex: cannot write recording \"%s\": %s\n",
                     escapeForTerminal(recorder.path).c_str(), reason.c_str());
    } else if (recorder.limitReached) {
        std::fprintf(stderr,
                     "ripplex: recording \"%s\" stopped at %u frames (RIPPLEX_RECORD_FRAMES)\n",
                     escapeForTerminal(recorder.path).c_str(), recorder.frameLimit);
    }
    recorder.active = false;
    return written;
}

std::uint32_t recordedFrames() {
    return recorder.frames;
}

void resetRecording() {
    if (recorder.gif != nullptr) {
        int error = 0;
        EGifCloseFile(recorder.gif, &error);
    }
    recorder = Recorder{};
}

} // namespace pc
