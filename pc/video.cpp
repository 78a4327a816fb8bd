// BIOS video mode set, mode 13h frame memory and the VGA DAC write ports.
#include "pc/pc.h"
#include "pc/private/pc_parts.h"
#include "process/background_work.h"

#include <cstring>

namespace {

struct VgaCard {
    int mode;
    std::uint8_t writeIndex;
    int component; // 0 red, 1 green, 2 blue: the next 3C9h write
    pc::DacTable dac;
    pc::DacActivity activity; // since the last mode set
};

VgaCard vgaCard = {PC_MODE_TEXT, 0, 0, {}, {}};
alignas(64) std::uint8_t frameMemory[PC_FRAME_BYTES];

void setEntry(pc::DacTable& dac, int index, int r, int g, int b) {
    dac[index * 3] = static_cast<std::uint8_t>(r);
    dac[index * 3 + 1] = static_cast<std::uint8_t>(g);
    dac[index * 3 + 2] = static_cast<std::uint8_t>(b);
}

// The palette the BIOS loads with mode 13h.
pc::DacTable defaultPalette() {
    pc::DacTable dac{};
    // 0-15: the EGA colours. Bit 0 blue, 1 green, 2 red at 42; bit 3 adds 21 to all three.
    for (int i = 0; i < 16; ++i) {
        int base = (i & 8) ? 21 : 0;
        int r = base + ((i & 4) ? 42 : 0);
        int g = base + ((i & 2) ? 42 : 0);
        int b = base + ((i & 1) ? 42 : 0);
        setEntry(dac, i, r, g, b);
    }
    setEntry(dac, 6, 42, 21, 0); // brown, not dark yellow
    // 16-31: grey ramp.
    static const int greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) {
        setEntry(dac, 16 + i, greys[i], greys[i], greys[i]);
    }
    // 32-247: three intensities, each in three saturations, of 24 hues around the wheel.
    static const int levels[9][5] = {
        {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
    };
    // Each hue as level numbers of red, green, blue.
    static const int hues[24][3] = {
        {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
        {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
        {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
    };
    int index = 32;
    for (const auto& v : levels) {
        for (const auto& h : hues) {
            setEntry(dac, index++, v[h[0]], v[h[1]], v[h[2]]);
        }
    }
    // 248-255 stay black.
    return dac;
}

} // namespace

void pcSetVideoMode(int mode) {
    process::settleBackgroundWork();
    if (mode != PC_MODE_TEXT && mode != PC_MODE_13H) {
        return; // the BIOS ignores modes it does not offer
    }
    vgaCard.mode = mode;
    if (mode == PC_MODE_13H) {
        std::memset(frameMemory, 0, sizeof frameMemory);
        vgaCard.dac = defaultPalette();
        vgaCard.writeIndex = 0;
        vgaCard.component = 0;
    }
    vgaCard.activity = {};
    pc::machineEvents().videoModeChanged(mode);
}

int pcVideoMode() {
    process::settleBackgroundWork();
    return vgaCard.mode;
}

std::uint8_t* pcFrameMemory() {
    process::settleBackgroundWork();
    return frameMemory;
}

void pcOutPort(std::uint16_t port, std::uint8_t value) {
    process::settleBackgroundWork();
    if (port == PC_PORT_DAC_WRITE_INDEX) {
        // A signal ends the program only here, between entries, so that the capture and the
        // recording never hold an entry programmed in part.
        if (!process::onBackgroundThread()) {
            pc::honourSignals();
        }
        vgaCard.writeIndex = value;
        vgaCard.component = 0;
    } else if (port == PC_PORT_DAC_DATA) {
        vgaCard.dac[vgaCard.writeIndex * 3 + vgaCard.component] = value & 0x3F;
        if (++vgaCard.component == 3) {
            vgaCard.component = 0;
            ++vgaCard.activity.entryWrites;
            vgaCard.activity.programmed.set(vgaCard.writeIndex);
            ++vgaCard.writeIndex; // 255 wraps to 0
        }
    }
}

namespace pc {

const DacTable& dacTable() {
    process::settleBackgroundWork();
    return vgaCard.dac;
}

const DacActivity& dacActivity() {
    return vgaCard.activity;
}

void resetVideo() {
    vgaCard.mode = PC_MODE_TEXT;
    vgaCard.writeIndex = 0;
    vgaCard.component = 0;
    vgaCard.dac = defaultPalette();
    vgaCard.activity = {};
    std::memset(frameMemory, 0, sizeof frameMemory);
}

} // namespace pc
