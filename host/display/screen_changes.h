// What changed on the emulated screen since its holder last took it. Every display and the
// recorder hold one and ask it before they draw, publish or record: it keeps the screen as they
// last took it (frame memory, the DAC and the DAC's activity), which they then draw from.
#pragma once

#include "pc/machine.h"
#include "pc/pc.h"

#include <array>
#include <cstdint>

namespace host {

class ScreenChanges {
  public:
    // Whether the screen given differs from the one last taken: its pixels, the DAC, or the
    // DAC's activity (an entry programmed again, even with the value it had). True while none
    // was taken.
    bool changed(const std::uint8_t* frame, const pc::DacTable& dac,
                 const pc::DacActivity& activity) const;
    bool changed() const; // the screen now
    // Whether what a picture of the screen shows differs: its pixels or the DAC.
    bool pictureChanged(const std::uint8_t* frame, const pc::DacTable& dac) const;
    bool pictureChanged() const;

    // The screen given, or the screen now, becomes the one last taken.
    void take(const std::uint8_t* frame, const pc::DacTable& dac, const pc::DacActivity& activity);
    void take();
    // As if none was taken.
    void forget() { taken_ = false; }

    bool taken() const { return taken_; }
    // The screen last taken (meaningful once one was).
    const std::uint8_t* frame() const { return frame_.data(); }
    const pc::DacTable& dac() const { return dac_; }
    const pc::DacActivity& activity() const { return activity_; }

  private:
    bool taken_ = false;
    std::array<std::uint8_t, PC_FRAME_BYTES> frame_{};
    pc::DacTable dac_{};
    pc::DacActivity activity_{};
};

} // namespace host
