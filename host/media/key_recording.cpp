#include "host/media/key_recording.h"

#include "host/display/notices.h"
#include "host/media/gif_recorder.h"
#include "host/media/pictures_folder.h"
#include "host/media/screenshot.h"
#include "host/private/new_file.h"
#include "host/terminal_text.h"
#include "pc/machine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

struct KeyRecording {
    std::uint32_t frameLimit = host::DEFAULT_RECORD_FRAMES;
    bool aspect = false;
    bool active = false;
};

KeyRecording keyed;

void refuse(const std::string& reason) {
    pc::noteFileFailure();
    host::noteFailure("cannot record: " + reason);
}

// The recording written into the pictures folder and given the first free number there (without
// fill only the name found). name: the path it was saved as, or would have had (the folder's when
// no number is free).
bool saveInPictures(const host::FileFiller* fill, std::string& name, std::string& reason) {
    host::PicturesFolder folder;
    if (!folder.open(reason)) {
        name = folder.path();
        return false;
    }
    const int free = host::firstFreeNumber(folder, ".gif");
    name = free == 0 ? folder.path() : folder.pathOf(host::numberedName(free, ".gif"));
    if (free == 0) {
        reason = host::allNumbersTaken(folder, ".gif");
        return false;
    }
    if (fill == nullptr) {
        return false;
    }
    host::NewFile file;
    if (!file.make(folder.fd(), folder.path())) {
        reason = std::strerror(errno);
        return false;
    }
    if (!file.fill(*fill, reason)) {
        return false;
    }
    std::string saved;
    if (!host::saveAtFreeNumber(folder, file, ".gif", saved, reason)) {
        name = saved.empty() ? folder.path() : saved;
        return false;
    }
    name = saved;
    host::noteSaved("recording", name, {}, host::recordingFull() ? keyed.frameLimit : 0);
    return true;
}

// A new recording, when the folder can be used and a number is free for it.
void start() {
    if (!host::pictureKeyAllowed(host::PictureKey::recording)) {
        return;
    }
    std::string reason;
    host::PicturesFolder folder;
    if (!folder.open(reason)) {
        refuse(reason);
        return;
    }
    // A file made and dropped: a folder that takes none (unwritable, read-only, procfs) is said
    // now, not once the whole recording has been taken.
    if (host::NewFile probe; !probe.make(folder.fd(), folder.path())) {
        refuse(host::quoteForTerminal(folder.path()) + ": " + std::strerror(errno));
        return;
    }
    if (host::firstFreeNumber(folder, ".gif") == 0) {
        refuse(host::allNumbersTaken(folder, ".gif"));
        return;
    }
    keyed.active = true;
    host::startRecording(saveInPictures, keyed.frameLimit, keyed.aspect);
    std::fprintf(stderr, "ripplex: recording (the key again stops it)\n");
}

bool save() {
    keyed.active = false;
    const bool saved = host::finishRecording();
    if (!saved) {
        host::showFailure("cannot write recording: " + host::recordingFailure());
    }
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
        try {
            start();
        } catch (const std::bad_alloc&) {
            refuse("out of memory");
        }
    }
}

bool keyRecording() {
    return keyed.active;
}

bool finishRecordings() {
    // Without a recording by key this ends the settings' one, or gives true when none runs.
    return keyed.active ? save() : finishRecording();
}

void resetKeyRecording() {
    keyed.active = false;
}

} // namespace host
