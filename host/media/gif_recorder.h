// Recording every picture that reaches the emulated screen as a looping animated GIF.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace host {

constexpr std::uint32_t DEFAULT_RECORD_FRAMES = 1000;
constexpr std::uint32_t MAX_RECORD_FRAMES = 100000;

// Whether the recording can be written to path, checked before the run: the path is no folder,
// and a file can be made where it leads (or a stream there may be written).
bool checkRecordPath(const std::string& path, std::string& reason);

// Where a recording goes at its end. With fill, writes the animation through it and gives the
// path it was saved as; false with the reason, and the path it would have had. Without fill,
// only gives that path.
using RecordingSaver = std::function<bool(const std::function<bool(std::FILE*, std::string&)>* fill,
                                          std::string& name, std::string& reason)>;

// Starts recording to path, at most frameLimit frames, stretched to 4:3 with aspect. The
// frames are held in memory, compressed, and the file is written whole at the end. When the host
// has no more room for them (see process::hostHasRoomFor) or the encoder fails, the recording
// stops at its last whole frame, which is kept and written at the end as the frame limit's is,
// with the reason ("out of memory"); the run goes on. The delays
// add up to the run's length from the first frame (its passes at the machine's speed, or the time
// measured when unpaced); a picture that would stay less than 2 cs, the shortest delay viewers
// honour, gives its place and time to the next one, so the last picture is always the screen's.
void startRecording(std::string path, std::uint32_t frameLimit, bool aspect);
// The same, saved as save does.
void startRecording(RecordingSaver save, std::uint32_t frameLimit, bool aspect);
bool recording();
// Whether the recording that runs has reached its frame limit (it keeps no more frames).
bool recordingFull();

// At each key-waiting test: adds a frame when frame memory or the DAC differ from the last
// frame recorded. Does nothing outside mode 13h.
void recordPass();

// At exit: adds the screen as it is, writes the file (see writeWhole) and stops. Problems are
// reported on standard error, naming the file as it was saved or would have been, and noted for
// the exit status. Gives false when the file could not be written.
bool finishRecording();

// Why the recording last finished could not be written (empty when it was).
const std::string& recordingFailure();

std::uint32_t recordedFrames();
void resetRecording();

} // namespace host
