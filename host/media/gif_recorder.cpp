#include "host/media/gif_recorder.h"

#include "host/display/screen_changes.h"
#include "host/media/screen_colours.h"
#include "host/media/screenshot.h"
#include "host/pacing.h"
#include "host/private/write_whole.h"
#include "host/terminal_text.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "process/memory_limits.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int64_t MIN_DELAY_CS = 2; // viewers show shorter delays as 10 cs
constexpr std::int64_t MAX_DELAY_CS = 65535;
constexpr std::size_t BLOCK_BYTES = std::size_t{1} << 20;
constexpr GifByteType GIF_TRAILER = 0x3B;
const char* const OUT_OF_MEMORY = "out of memory";

// The GIF so far, in blocks of BLOCK_BYTES: it grows without copying what it holds or needing a
// second buffer of its size, and takes a block only while the host has room for it (see
// process::hostHasRoomFor), so that what stays is enough for the capture and the key log.
class Encoded {
  public:
    // False, adding nothing, when there is no room for it.
    bool append(const std::uint8_t* data, std::size_t length) {
        if (length > blocks_.size() * BLOCK_BYTES - size_ && !addBlocks(length)) {
            return false;
        }
        while (length > 0) {
            const std::size_t at = size_ % BLOCK_BYTES;
            const std::size_t part = std::min(length, BLOCK_BYTES - at);
            std::memcpy(blocks_[size_ / BLOCK_BYTES].get() + at, data, part);
            size_ += part;
            data += part;
            length -= part;
        }
        return true;
    }
    // Back to its first bytes, giving back the blocks beyond them.
    void truncate(std::size_t size) {
        size_ = std::min(size, size_);
        blocks_.resize((size_ + BLOCK_BYTES - 1) / BLOCK_BYTES);
    }
    std::size_t size() const { return size_; }
    bool writeTo(std::FILE* file) const {
        for (std::size_t at = 0; at < size_; at += BLOCK_BYTES) {
            const std::size_t part = std::min(BLOCK_BYTES, size_ - at);
            if (std::fwrite(blocks_[at / BLOCK_BYTES].get(), 1, part, file) != part) {
                return false;
            }
        }
        return true;
    }

  private:
    bool addBlocks(std::size_t length) {
        const std::size_t wanted = (size_ + length + BLOCK_BYTES - 1) / BLOCK_BYTES;
        if (!process::hostHasRoomFor((wanted - blocks_.size()) * BLOCK_BYTES, size_)) {
            return false;
        }
        try {
            blocks_.reserve(wanted);
            while (blocks_.size() < wanted) {
                std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[BLOCK_BYTES]);
                if (!block) {
                    return false;
                }
                blocks_.push_back(std::move(block));
            }
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
    std::size_t size_ = 0;
};

struct Frame {
    host::ScreenImage image;
    pc::DacTable dac{};
    std::int64_t delayCs = 0; // once the frame's end is known
};

struct Recorder {
    bool active = false;
    host::RecordingSaver save;
    std::uint32_t frameLimit = 0;
    bool aspect = false;
    std::uint32_t frames = 0; // kept so far: encoded, ready and pending
    bool limitReached = false;
    // Why the recording stopped before its end (no room left, an encoder error): what was
    // encoded whole before is kept, nothing more is taken.
    std::string stoppedBy;
    std::string failure; // once finished: why its file could not be written

    GifFileType* gif = nullptr;
    bool discarding = false;       // the encoder's output is dropped: while it is closed
    Encoded encoded;               // the GIF so far, without its trailer
    std::size_t wholeBytes = 0;    // its length up to the end of the last whole frame
    std::uint32_t wholeFrames = 0; // the frames in it
    pc::DacTable globalDac{};      // the first frame's palette: the file's global map
    Clock::time_point firstAt{};   // when the first frame was taken
    std::uint64_t passes = 0;      // key-waiting tests since then
    std::int64_t givenCs = 0;      // the delays of the frames before the pending one
    bool havePending = false;
    Frame pending; // on the screen now: its delay is known when the next one comes
    host::ScreenChanges pendingScreen; // the screen it was taken from
    bool haveReady = false;
    Frame ready; // its delay known; held back so that a last frame too short to stand alone
                 // can take its place
    bool haveWritten = false;
    Frame written; // the last frame encoded, for the changed rectangle
};

Recorder recorder;

// The encoder's output. Without room a short count fails the encoder's call.
int appendOutput(GifFileType*, const GifByteType* data, int length) {
    if (recorder.discarding) {
        return length;
    }
    if (length < 0 || !recorder.encoded.append(data, static_cast<std::size_t>(length))) {
        if (recorder.stoppedBy.empty()) {
            recorder.stoppedBy = OUT_OF_MEMORY;
        }
        return 0;
    }
    return length;
}

// Stops the recording at its last whole frame and gives back what it no longer needs.
void stopRecording(const std::string& why) {
    if (recorder.stoppedBy.empty()) {
        recorder.stoppedBy = why;
    }
    recorder.encoded.truncate(recorder.wholeBytes);
    recorder.havePending = recorder.haveReady = recorder.haveWritten = false;
    recorder.pending = Frame{};
    recorder.ready = Frame{};
    recorder.written = Frame{};
}

// An encoder error: no room for its output or its tables, or one of its own.
void noteFailure(const char* what, int error) {
    stopRecording(error == E_GIF_ERR_NOT_ENOUGH_MEM || error == E_GIF_ERR_WRITE_FAILED
                      ? std::string(OUT_OF_MEMORY)
                      : std::string(what) + ": " + GifErrorString(error));
}

ColorMapObject* makeMap(const pc::DacTable& dac) {
    const host::RgbPalette palette = host::expandPalette(dac);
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
    recorder.gif = EGifOpen(nullptr, appendOutput, &error);
    if (recorder.gif == nullptr) {
        noteFailure("cannot start the encoder", error);
        return false;
    }
    EGifSetGifVersion(recorder.gif, true);
    recorder.globalDac = first.dac;
    ColorMapObject* map = makeMap(first.dac);
    if (map == nullptr) {
        noteFailure("cannot start the animation", E_GIF_ERR_NOT_ENOUGH_MEM);
        return false;
    }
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
    recorder.wholeBytes = recorder.encoded.size();
    return true;
}

// The recording's length from its first frame to now, in whole centiseconds: the passes at the
// machine's speed, or the time measured when the machine is not paced.
std::int64_t elapsedCs(Clock::time_point now) {
    if (const std::uint64_t speed = host::machineSpeed(); speed > 0) {
        return static_cast<std::int64_t>((recorder.passes * 200 + speed) / (2 * speed));
    }
    auto micro = std::chrono::duration_cast<std::chrono::microseconds>(now - recorder.firstAt);
    return (micro.count() + 5000) / 10000;
}

// Stores a picture with its delay: the rectangle from left, top to right, bottom of the frame,
// with a map of its own when its palette is not the global one.
bool putImage(const Frame& frame, int left, int top, int right, int bottom, int delayCs) {
    GraphicsControlBlock control;
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delayCs;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    const bool own = !(frame.dac == recorder.globalDac);
    ColorMapObject* local = own ? makeMap(frame.dac) : nullptr;
    if (own && local == nullptr) {
        noteFailure("cannot encode a frame", E_GIF_ERR_NOT_ENOUGH_MEM);
        return false;
    }
    int ok = EGifPutExtension(recorder.gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
    if (ok == GIF_OK) {
        ok = EGifPutImageDesc(recorder.gif, left, top, right - left + 1, bottom - top + 1, false,
                              local);
    }
    const int width = frame.image.width;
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
        return false;
    }
    return true;
}

// Encodes a frame with its delay. When its palette is the previous frame's, only the rectangle
// that changed is stored over the previous picture; otherwise the whole picture. A delay beyond
// the largest a GIF holds goes on in one-pixel frames that change nothing.
void encodeFrame(const Frame& frame) {
    if (!recorder.stoppedBy.empty() || (recorder.gif == nullptr && !openEncoder(frame))) {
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
    std::int64_t remaining = frame.delayCs;
    do {
        // Pieces of at most 65535 cs, none but a whole frame's below the smallest delay.
        const std::int64_t piece = remaining <= MAX_DELAY_CS ? remaining
                                   : remaining - MAX_DELAY_CS < MIN_DELAY_CS
                                       ? MAX_DELAY_CS - MIN_DELAY_CS
                                       : MAX_DELAY_CS;
        if (!putImage(frame, left, top, right, bottom, static_cast<int>(piece))) {
            return;
        }
        remaining -= piece;
        left = right = top = bottom = 0;
    } while (remaining > 0);
    recorder.wholeBytes = recorder.encoded.size();
    ++recorder.wholeFrames;
    recorder.written = frame;
    recorder.haveWritten = true;
}

// The pending frame has lasted delayCs: it becomes the ready one, the ready one is encoded.
void settlePending(std::int64_t delayCs) {
    if (recorder.haveReady) {
        encodeFrame(recorder.ready);
    }
    recorder.ready = std::move(recorder.pending);
    recorder.ready.delayCs = delayCs;
    recorder.haveReady = true;
    recorder.givenCs += delayCs;
}

// Takes the screen as the next frame, unless it shows what the last one showed. A pending frame
// that would last less than the smallest delay is not kept: the new picture takes its place and
// its time (so the picture shown last is always the screen's own).
void takeScreen() {
    if (!recorder.active || !recorder.stoppedBy.empty() || pcVideoMode() != PC_MODE_13H) {
        return;
    }
    const std::uint8_t* frame = pcFrameMemory();
    const pc::DacTable& dac = pc::dacTable();
    if (recorder.havePending && !recorder.pendingScreen.pictureChanged(frame, dac)) {
        return;
    }
    const Clock::time_point now = Clock::now();
    if (!recorder.havePending) {
        recorder.firstAt = now;
        ++recorder.frames;
    } else if (std::int64_t delay = elapsedCs(now) - recorder.givenCs; delay >= MIN_DELAY_CS) {
        if (recorder.frames >= recorder.frameLimit) {
            recorder.limitReached = true;
            return;
        }
        settlePending(delay);
        if (!recorder.stoppedBy.empty()) {
            return;
        }
        ++recorder.frames;
    }
    recorder.pending.image = host::screenImage(frame, recorder.aspect);
    recorder.pending.dac = dac;
    recorder.pendingScreen.take(frame, dac, pc::dacActivity());
    recorder.havePending = true;
}

// The pending frame lasts until now and is encoded, with the ready one before it. Too short to
// stand alone, it takes the ready frame's place and time instead.
void encodeTheRest() {
    if (!recorder.havePending || !recorder.stoppedBy.empty()) {
        return;
    }
    Frame& last = recorder.pending;
    last.delayCs = elapsedCs(Clock::now()) - recorder.givenCs;
    if (recorder.haveReady && last.delayCs < MIN_DELAY_CS) {
        last.delayCs += recorder.ready.delayCs;
        --recorder.frames;
    } else if (recorder.haveReady) {
        encodeFrame(recorder.ready);
    }
    recorder.haveReady = false;
    encodeFrame(last);
}

// Copies the encoded animation into the file being written, and its trailer.
bool fillWithEncoded(std::FILE* file, std::string& reason) {
    if (!recorder.encoded.writeTo(file) || std::fputc(GIF_TRAILER, file) == EOF) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

// Runs one of the recorder's steps; a step that finds no memory stops the recording there.
template <typename Step> void guarded(Step step) {
    try {
        step();
    } catch (const std::bad_alloc&) {
        stopRecording(OUT_OF_MEMORY);
    }
}

} // namespace

namespace host {

bool checkRecordPath(const std::string& path, std::string& reason) {
    struct stat info;
    if (!path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        reason = "is a folder";
        return false;
    }
    return checkWritable(path, reason);
}

void startRecording(std::string path, std::uint32_t frameLimit, bool aspect) {
    startRecording(
        [path](const FileFiller* fill, std::string& name, std::string& reason) {
            name = path;
            return fill != nullptr && writeWhole(path, *fill, reason);
        },
        frameLimit, aspect);
}

void startRecording(RecordingSaver save, std::uint32_t frameLimit, bool aspect) {
    resetRecording();
    recorder.active = true;
    recorder.save = std::move(save);
    recorder.frameLimit = frameLimit;
    recorder.aspect = aspect;
}

bool recording() {
    return recorder.active;
}

bool recordingFull() {
    return recorder.active && recorder.limitReached;
}

void recordPass() {
    if (!recorder.active) {
        return;
    }
    guarded(takeScreen);
    if (recorder.havePending) {
        ++recorder.passes;
    }
}

bool finishRecording() {
    if (!recorder.active) {
        return true;
    }
    guarded([] {
        takeScreen();
        encodeTheRest();
    });
    if (recorder.gif != nullptr) {
        // The trailer is written with the file; what closing would add is dropped.
        recorder.discarding = true;
        int error = 0;
        EGifCloseFile(recorder.gif, &error);
        recorder.gif = nullptr;
    }
    std::string name, reason;
    bool written = false;
    try {
        if (recorder.wholeFrames == 0) {
            reason =
                recorder.stoppedBy.empty() ? "no picture reached the screen" : recorder.stoppedBy;
            std::string ignored;
            recorder.save(nullptr, name, ignored);
        } else {
            const FileFiller fill = fillWithEncoded;
            written = recorder.save(&fill, name, reason);
        }
    } catch (const std::bad_alloc&) {
        reason = OUT_OF_MEMORY;
    }
    if (!written) {
        recorder.failure = reason;
        pc::noteFileFailure();
        std::fprintf(stderr, "ripplex: cannot write recording \"%s\": %s\n",
                     escapeForTerminal(name).c_str(), reason.c_str());
    } else if (!recorder.stoppedBy.empty()) {
        std::fprintf(stderr, "ripplex: recording \"%s\" stopped at %u frames (%s)\n",
                     escapeForTerminal(name).c_str(), recorder.wholeFrames,
                     recorder.stoppedBy.c_str());
    } else if (recorder.limitReached) {
        std::fprintf(stderr,
                     "ripplex: recording \"%s\" stopped at %u frames (RIPPLEX_RECORD_FRAMES)\n",
                     escapeForTerminal(name).c_str(), recorder.frameLimit);
    }
    const std::uint32_t frames = recorder.frames;
    std::string failure = std::move(recorder.failure);
    resetRecording(); // the memory it held is given back at once
    recorder.frames = frames;
    recorder.failure = std::move(failure); // for the notice that tells why
    return written;
}

const std::string& recordingFailure() {
    return recorder.failure;
}

std::uint32_t recordedFrames() {
    return recorder.frames;
}

void resetRecording() {
    if (recorder.gif != nullptr) {
        recorder.discarding = true;
        int error = 0;
        EGifCloseFile(recorder.gif, &error);
    }
    recorder = Recorder{};
}

} // namespace host
