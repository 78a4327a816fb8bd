#include "host/display/screen_changes.h"

#include <cstring>

namespace host {

// The cheap comparisons first: the whole frame is compared only when the rest is the same.
bool ScreenChanges::changed(const std::uint8_t* frame, const pc::DacTable& dac,
                            const pc::DacActivity& activity) const {
    return !taken_ || activity.entryWrites != activity_.entryWrites ||
           activity.programmed != activity_.programmed || pictureChanged(frame, dac);
}

// Frame memory first: asking for it settles the background work, so the DAC and its activity
// are read as the work left them.
bool ScreenChanges::changed() const {
    const std::uint8_t* frame = pcFrameMemory();
    const pc::DacTable& dac = pc::dacTable();
    return changed(frame, dac, pc::dacActivity());
}

bool ScreenChanges::pictureChanged(const std::uint8_t* frame, const pc::DacTable& dac) const {
    return !taken_ || dac != dac_ || std::memcmp(frame, frame_.data(), PC_FRAME_BYTES) != 0;
}

bool ScreenChanges::pictureChanged() const {
    const std::uint8_t* frame = pcFrameMemory();
    return pictureChanged(frame, pc::dacTable());
}

void ScreenChanges::take(const std::uint8_t* frame, const pc::DacTable& dac,
                         const pc::DacActivity& activity) {
    std::memcpy(frame_.data(), frame, PC_FRAME_BYTES);
    dac_ = dac;
    activity_ = activity;
    taken_ = true;
}

void ScreenChanges::take() {
    const std::uint8_t* frame = pcFrameMemory();
    const pc::DacTable& dac = pc::dacTable();
    take(frame, dac, pc::dacActivity());
}

} // namespace host
