// The operation table: which slots the driver fills, which it empties, which it leaves alone.
#include "tests/vgadriver/driver_fixture.h"

#include "vgadriver/mesa/driver_ops.h"
#include "vgadriver/mesa/mesa_binding.h"
#include "vgadriver/private/vga_operations.h"
#include "vgadriver/vga.h"

#include <array>
#include <cstring>

namespace {

using Slots = std::array<void (*)(), 39>;

// Views the table as an array in declaration order, so slot n of the table is element n - 1. The
// copy fills the whole array because the table is exactly 39 function pointers; a field added to
// DriverOps would make it run past the end unless Slots grows with it.
Slots slotsOf(const DriverOps& ops) {
    Slots slots;
    std::memcpy(slots.data(), &ops, sizeof ops);
    return slots;
}

void sentinel() {}

TEST(DriverInstall, FillsSlotsOneToTwentyEmptiesTheRasterisersAndLeavesTheRest) {
    pc::resetMachine();
    MesaVisual* visual =
        mesaCreateVisual(true, false, false, 16, 8, 16, 0, 255.0f, 255.0f, 255.0f, 255.0f);
    ASSERT_NE(visual, nullptr);
    MesaContext* ctx = mesaCreateContext(visual, nullptr, nullptr);
    ASSERT_NE(ctx, nullptr);
    DriverOps* ops = mesaDriverOps(ctx);
    // Kept because the next steps overwrite the whole table of a live context; it goes back before
    // the context is destroyed.
    const DriverOps saved = *ops;

    Slots filled;
    filled.fill(sentinel);
    // The sentinel is neither null nor a driver function, so a slot left alone can be told from
    // one that was emptied.
    std::memcpy(ops, filled.data(), sizeof *ops);
    vgaInstallOperations(ctx);
    const Slots after = slotsOf(*ops);

    // Assigning by field name and comparing by position checks each function against the place its
    // field has in the table. Fields not assigned here stay null and are not compared.
    DriverOps driver{};
    driver.stateChanged = vgaInstallOperations;
    driver.setClearIndex = vgaSetClearIndex;
    driver.setClearColor = vgaSetClearColor;
    driver.clearBuffer = vgaClearBuffer;
    driver.setDrawIndex = vgaSetDrawIndex;
    driver.setDrawColor = vgaSetDrawColor;
    driver.selectBuffer = vgaSelectBuffer;
    driver.queryBufferSize = vgaQueryBufferSize;
    driver.putRgbSpan = vgaPutRgbSpan;
    driver.putFlatRgbSpan = vgaPutFlatRgbSpan;
    driver.putRgbPixels = vgaPutRgbPixels;
    driver.putFlatRgbPixels = vgaPutFlatRgbPixels;
    driver.putIndexSpan = vgaPutIndexSpan;
    driver.putFlatIndexSpan = vgaPutFlatIndexSpan;
    driver.putIndexPixels = vgaPutIndexPixels;
    driver.putFlatIndexPixels = vgaPutFlatIndexPixels;
    driver.getIndexSpan = vgaGetIndexSpan;
    driver.getRgbSpan = vgaGetRgbSpan;
    driver.getIndexPixels = vgaGetIndexPixels;
    driver.getRgbPixels = vgaGetRgbPixels;
    const Slots expected = slotsOf(driver);
    for (int slot = 1; slot <= 39; ++slot) {
        SCOPED_TRACE(slot);
        if (slot <= 20) {
            EXPECT_EQ(after[slot - 1], expected[slot - 1]);
        } else if (slot >= 33 && slot <= 35) {
            EXPECT_EQ(after[slot - 1], nullptr);
        } else {
            // Slots 21 to 32 and 36 to 39 must still hold what was there before the installation.
            EXPECT_EQ(after[slot - 1], sentinel);
        }
    }

    *ops = saved;
    mesaDestroyContext(ctx);
    mesaDestroyVisual(visual);
}

} // namespace
