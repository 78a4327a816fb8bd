// Presentation: the colour clear shows the picture drawn since the previous clear by copying
// the BackBuffer into mode 13h frame memory, and zeroes the BackBuffer in the same pass.
#include "pc/pc.h"
#include "process/background_work.h"
#include "vgadriver/mesa/mesa_binding.h"
#include "vgadriver/private/vga_operations.h"
#include "vgadriver/vga.h"
#include "vgadriver/vga_state.h"

#include <cstring>

namespace {

constexpr std::size_t VGA_BLOCK_BYTES = 32;
constexpr std::size_t VGA_BLOCKS = PC_FRAME_BYTES / VGA_BLOCK_BYTES;
static_assert(VGA_BLOCKS * VGA_BLOCK_BYTES == PC_FRAME_BYTES);

} // namespace

void vgaFlushBackBuffer() {
    process::settleBackgroundWork();
    std::uint8_t* screen = pcFrameMemory();
    std::uint8_t* picture = BackBuffer;
    // Before any context exists the BackBuffer is the screen itself: copying it onto itself and
    // zeroing it would only blank what is shown, so the screen is left as it is.
    if (picture == screen) {
        return;
    }
    constexpr std::uint32_t zero = 0;
    for (std::size_t block = 0; block < VGA_BLOCKS; ++block) {
        std::uint8_t* from = picture + block * VGA_BLOCK_BYTES;
        std::uint8_t* to = screen + block * VGA_BLOCK_BYTES;
        for (std::size_t offset = 0; offset < VGA_BLOCK_BYTES; offset += sizeof(std::uint32_t)) {
            std::uint32_t word;
            std::memcpy(&word, from + offset, sizeof word);
            std::memcpy(to + offset, &word, sizeof word);
            std::memcpy(from + offset, &zero, sizeof zero);
        }
    }
}

// Every clear presents and zeroes the whole picture, whatever rectangle was asked for.
void vgaClearBuffer(MesaContext*, std::uint8_t, std::int32_t, std::int32_t, std::int32_t,
                    std::int32_t) {
    vgaFlushBackBuffer();
}
