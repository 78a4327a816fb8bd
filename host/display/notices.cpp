/*
 * Keeps one line of status text for the displays in a single file-wide state. Saves and failures
 * go through pass(), which replaces the previous message and restarts its time; currentNotice()
 * prefers that message while it lasts and otherwise falls back to the pause and recording text
 * from lasting(). No timer runs here: a message expires, and the frame count moves on, only when
 * currentNotice() is called, directly or through updateDisplayNotice().
 */
#include "host/display/notices.h"

#include "host/display/display.h"
#include "host/media/gif_recorder.h"
#include "host/program_pause.h"
#include "host/terminal_text.h"

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto NOTICE_TIME = std::chrono::seconds(3);
constexpr auto COUNT_INTERVAL = std::chrono::milliseconds(250); // the frames shown anew

struct Notices {
    std::string passing; // saved or failed, until passingUntil
    Clock::time_point passingUntil{};
    std::string lasting; // paused, recording
    Clock::time_point countedAt{};
    bool countedPaused = false;
    bool countedRecording = false;
    std::string told; // what the display was last told
};

Notices notices;

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // "shot.png" gives ".", "/shot.png" gives "/", and "/tmp/shot.png" gives "/tmp".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The text with every byte outside printable ASCII escaped, as a message's own quoting already
// made it safe but for those (a reason from a library, say).
std::string printable(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and fail the first test, so they
        // are escaped there too.
        if (c >= 0x20 && c <= 0x7E) {
            out += c;
        } else {
            out += host::escapeForTerminal(std::string_view(&c, 1));
        }
    }
    return out;
}

void pass(std::string text) {
    notices.passing = printable(text);
    notices.passingUntil = Clock::now() + NOTICE_TIME;
}

// The pause and the recording's frames, counted again at most every COUNT_INTERVAL unless one
// of them starts or ends.
const std::string& lasting(Clock::time_point now) {
    const bool paused = host::programPaused();
    const bool recording = host::recording();
    // Time matters only while recording, since the frame count is the one part that changes by
    // itself; a plain pause keeps its text until a state flips.
    if (paused == notices.countedPaused && recording == notices.countedRecording &&
        (!recording || now - notices.countedAt < COUNT_INTERVAL)) {
        return notices.lasting;
    }
    notices.countedPaused = paused;
    notices.countedRecording = recording;
    notices.countedAt = now;
    notices.lasting.clear();
    if (paused) {
        notices.lasting = "paused";
    }
    if (recording) {
        // Paused with 120 frames in a full recording reads "paused, REC 120 (limit)".
        notices.lasting += paused ? ", REC " : "REC ";
        notices.lasting += std::to_string(host::recordedFrames());
        if (host::recordingFull()) {
            notices.lasting += " (limit)";
        }
    }
    return notices.lasting;
}

} // namespace

namespace host {

std::string fileNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // A path that ends in a slash gives an empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void noteSaved(const std::string& kind, const std::string& path, const std::string& second,
               std::uint32_t stoppedAt) {
    const std::string both = second.empty() ? path : path + " and " + second;
    std::fprintf(stderr, "ripplex: %s\n", escapeForTerminal(kind + " " + both).c_str());
    std::string shown = escapeForTerminal(fileNameOf(path));
    if (!second.empty()) {
        shown += " and " + escapeForTerminal(fileNameOf(second));
    }
    shown += " saved";
    if (stoppedAt > 0) {
        shown += " (stopped at " + std::to_string(stoppedAt) + " frames)";
    }
    pass(shown + " in " + escapeForTerminal(folderOf(path)));
}

void noteFailure(const std::string& message) {
    std::fprintf(stderr, "ripplex: %s\n", message.c_str());
    pass(message);
}

void showFailure(const std::string& text) {
    pass(text);
}

const std::string& currentNotice() {
    const Clock::time_point now = Clock::now();
    // Clearing the message here lets the lasting text return on this same call.
    if (!notices.passing.empty() && now > notices.passingUntil) {
        notices.passing.clear();
    }
    return notices.passing.empty() ? lasting(now) : notices.passing;
}

void updateDisplayNotice() {
    Display* display = currentDisplay();
    // Leaving before told is touched keeps the text due, so a display that appears later still
    // gets it.
    if (display == nullptr) {
        return;
    }
    const std::string& text = currentNotice();
    // An empty text counts as a change too, which is how an expired message is taken off the
    // display.
    if (text != notices.told) {
        notices.told = text;
        display->showNotice(text);
    }
}

void resetNotices() {
    notices = Notices{};
}

} // namespace host
