// Recordings started and stopped by a display's key while watching: into the pictures folder,
// each saved as the next free ripplex-NNNN.gif when stopped (or at exit), never over a file.
#pragma once

#include <cstdint>

namespace host {

// The frame limit and the 4:3 stretch that recordings by key use (those of the settings).
void setKeyRecordingOptions(std::uint32_t frameLimit, bool aspect);

// Starts a recording, or stops and saves the one the key started. While the recording the
// settings asked for (RIPPLEX_RECORD) runs, says so and leaves it alone. Each start, save and
// failure is one line on standard error; a save is also the displays' saved notice.
void toggleKeyRecording();
bool keyRecording();

// At exit: the recording that runs, if any, written (and a key's saved); false when it could not.
bool finishRecordings();

void resetKeyRecording();

} // namespace host
