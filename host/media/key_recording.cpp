#include "host/media/key_recording.h"

#include "host/display/notices.h"
#include "host/media/gif_recorder.h"
#include "host/media/pictures_folder.h"
#include "host/media/screenshot.h"
#include "pc/machine.h"
#include "process/signals.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

struct KeyRecording {
    std::uint32_t frameLimit = host::DEFAULT_RECORD_FRAMES;
    bool aspect = false;
    bool active = false;
    std::string folder;
    std::string staging; // the file the recorder writes, moved to its number when saved
};

KeyRecording keyed;

void refuse(const std::string& reason) {
    pc::noteFileFailure();
    host::noteFailure("cannot record: " + reason);
}

void start() {
    std::string reason;
    if (!host::openPicturesFolder(keyed.folder, reason)) {
        refuse(reason);
        return;
    }
    keyed.staging = keyed.folder + "/.ripplex-recording-XXXXXX";
    const int fd = mkstemp(keyed.staging.data());
    if (fd < 0) {
        refuse(std::strerror(errno));
        return;
    }
    close(fd);
    // Removed by an immediate end; the recording's own temporary files stack above it.
    process::pushKillCleanup(keyed.staging.c_str());
    keyed.active = true;
    host::startRecording(keyed.staging, keyed.frameLimit, keyed.aspect);
    std::fprintf(stderr, "ripplex: recording (the key again stops it)\n");
}

// Writes the recording and gives it its number.
bool save() {
    keyed.active = false;
    const bool full = host::recordingFull();
    bool saved = host::finishRecording();
    if (saved) {
        std::string name, reason;
        saved = host::moveToFreeNumber(keyed.staging, keyed.folder, ".gif", name, reason);
        if (saved) {
            host::noteSaved("recording", name, {}, full ? keyed.frameLimit : 0);
        } else {
            refuse(reason);
        }
    } else {
        host::showFailure("cannot write recording: " + host::recordingFailure());
        unlink(keyed.staging.c_str());
    }
    process::popKillCleanup();
    return saved;
}

} // namespace

namespace host {

void setKeyRecordingOptions(std::uint32_t frameLimit, bool aspect) {
    keyed.frameLimit = frameLimit;
    keyed.aspect = aspect;
}

void toggleKeyRecording() {
    if (keyed.active) {
        save();
    } else if (recording()) {
        host::noteFailure("the recording RIPPLEX_RECORD asked for runs to the end");
    } else {
        start();
    }
}

bool keyRecording() {
    return keyed.active;
}

bool finishRecordings() {
    return keyed.active ? save() : finishRecording();
}

void resetKeyRecording() {
    if (keyed.active) {
        process::popKillCleanup();
        unlink(keyed.staging.c_str());
    }
    const KeyRecording fresh;
    keyed.active = fresh.active;
    keyed.folder.clear();
    keyed.staging.clear();
}

} // namespace host
