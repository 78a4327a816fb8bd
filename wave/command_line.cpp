// Reading the command line into the settings and the requested mesh sizes.
#include "pc/pc.h"
#include "toolkit/wk.h"
#include "wave/wave.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A value is present when the argument exists and does not begin with a dash; negative
// numbers therefore cannot be given.
bool isValue(int argc, char** argv, int index) {
    return index < argc && argv[index] != nullptr && argv[index][0] != '-';
}

bool isOption(const char* argument, const char* name) {
    return std::strcmp(argument, name) == 0;
}

// The wave height is stored as a 32-bit float; a value that has no finite float (an overflowing
// exponent, or an infinity or NaN) would make every vertex and normal of the mesh NaN.
bool fitsFloat(double value) {
    return std::isfinite(value) && std::fabs(value) <= std::numeric_limits<float>::max();
}

// The options that set one switch each.
struct Switch {
    const char* name;
    std::int16_t WaveSettings::*setting;
    std::int16_t value;
};

constexpr Switch SWITCHES[] = {
    {"-ci", &WaveSettings::useRgb, 0},          {"-rgb", &WaveSettings::useRgb, 1},
    {"-sb", &WaveSettings::useDoubleBuffer, 0}, {"-db", &WaveSettings::useDoubleBuffer, 1},
    {"-dr", &WaveSettings::useDirect, 1},       {"-ir", &WaveSettings::useDirect, 0},
};

const Switch* findSwitch(const char* argument) {
    for (const Switch& option : SWITCHES) {
        if (isOption(argument, option.name)) {
            return &option;
        }
    }
    return nullptr;
}

// The whole number after the option at index, which it then passes; without one, prints the
// option's message and gives false.
bool readNumber(int argc, char** argv, int& index, const char* missing, std::int32_t& number) {
    if (!isValue(argc, argv, index + 1)) {
        pcPrintf("%s", missing);
        return false;
    }
    number = pcParseInt(argv[index + 1]);
    index += 1;
    return true;
}

} // namespace

std::int16_t readCommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i] != nullptr ? argv[i] : "";
        if (const Switch* option = findSwitch(argument)) {
            waveSettings.*option->setting = option->value;
        } else if (isOption(argument, "-grid")) {
            if (!isValue(argc, argv, i + 1) || !isValue(argc, argv, i + 2)) {
                pcPrintf("-grid (No numbers).\n");
                return 0;
            }
            waveMesh.requestedCellsX = pcParseInt(argv[i + 1]);
            waveMesh.requestedCellsY = pcParseInt(argv[i + 2]);
            i += 2;
        } else if (isOption(argument, "-size")) {
            if (!readNumber(argc, argv, i, "-checker (No number).\n", waveMesh.checkerSize)) {
                return 0;
            }
        } else if (isOption(argument, "-wave")) {
            const double height = isValue(argc, argv, i + 1) ? pcParseFloat(argv[i + 1]) : 0.0;
            if (!isValue(argc, argv, i + 1) || !fitsFloat(height)) {
                pcPrintf("-wave (No number).\n");
                return 0;
            }
            waveMesh.waveHeight = static_cast<float>(height);
            i += 1;
        } else if (isOption(argument, "-frames")) {
            if (!readNumber(argc, argv, i, "-frames (No number).\n", waveMesh.requestedFrames)) {
                return 0;
            }
        } else {
            pcPrintf("%s (Bad option).\n", argument);
            return 0;
        }
    }
    return 1;
}

// The display mode asked of the toolkit: always a depth buffer, plus the colour mode,
// buffering and rendering path chosen on the command line.
std::uint16_t computeDisplayMode() {
    std::uint16_t mode = WK_MODE_DEPTH;
    if (waveSettings.useRgb == 0) {
        mode |= WK_MODE_INDEX;
    }
    if (waveSettings.useDoubleBuffer != 0) {
        mode |= WK_MODE_DOUBLE;
    }
    if (waveSettings.useDirect == 0) {
        mode |= WK_MODE_INDIRECT;
    }
    return mode;
}
