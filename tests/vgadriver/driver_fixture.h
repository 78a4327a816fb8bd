// Power-on machine and driver state for the driver's tests, with a context record of the
// test's own made current, drawing into a picture the test can inspect. The driver reaches its
// current record through the binding's current context: a stand-in here, with no library
// context behind it.
#pragma once

#include "pc/machine.h"
#include "pc/pc.h"
#include "vgadriver/mesa/mesa_records.h"
#include "vgadriver/vga_state.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

inline void resetDriverGlobals() {
    vgaResetDriver();
}

// The DAC entry as three 6-bit levels.
inline std::array<int, 3> dacEntry(int index) {
    const pc::DacTable& dac = pc::dacTable();
    return {dac[index * 3], dac[index * 3 + 1], dac[index * 3 + 2]};
}

// The ColorCache cell of a reduced colour.
inline std::uint8_t& cacheCell(int red, int green, int blue) {
    return ColorCache[red * 4096 + green * 64 + blue];
}

// Makes the record the driver's current one, as the driver data of a stand-in binding context.
inline void makeCurrent(VgaContext& record) {
    static MesaContext standIn{};
    standIn.driverData = &record;
    mesaCurrent = &standIn;
}

class DriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::resetMachine();
        resetDriverGlobals();
        BackBuffer = picture.data();
        makeCurrent(context);
    }
    void TearDown() override { resetDriverGlobals(); }

    // The pixel at library coordinates (x, y), y counted up from the bottom row.
    std::uint8_t pixel(int x, int y) const { return picture[(199 - y) * 320 + x]; }

    std::array<std::uint8_t, PC_FRAME_BYTES> picture{};
    VgaContext context{nullptr, nullptr, nullptr, 1, 255, 255, 255, 320, 200};
};
