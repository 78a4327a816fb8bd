// Driver context lifecycle and the device operations that only set or report state.
#include "pc/pc.h"
#include "process/background_work.h"
#include "vgadriver/mesa/mesa_binding.h"
#include "vgadriver/private/vga_operations.h"
#include "vgadriver/vga.h"
#include "vgadriver/vga_state.h"

#include <cstring>

std::uint8_t* BackBuffer = pcFrameMemory();
std::uint16_t vgaColorDepth = VGA_DEPTH_RGB;

void vgaResetDriver() {
    vgaResetAllocator();
    BackBuffer = pcFrameMemory();
    vgaColorDepth = VGA_DEPTH_RGB;
    mesaMakeCurrent(nullptr, nullptr);
}

namespace {

// Releases whatever part of a half-built record exists, then the record itself.
void vgaDiscardContext(VgaContext* record) {
    if (record->visual != nullptr) {
        mesaDestroyVisual(record->visual);
    }
    if (record->context != nullptr) {
        mesaDestroyContext(record->context);
    }
    if (record->frameBuffer != nullptr) {
        mesaDestroyFrameBuffer(record->frameBuffer);
    }
    pcFree(record);
}

} // namespace

VgaContext* vgaCreateContext() {
    process::settleBackgroundWork();
    // Zero-filled, so a picture presented before anything is drawn shows index 0.
    auto* pixels = static_cast<std::uint8_t*>(
        pcCalloc(static_cast<std::size_t>(vgaScreenWidth()) * vgaScreenHeight(), 1));
    if (pixels == nullptr) {
        return nullptr;
    }
    BackBuffer = pixels;
    std::memset(ColorCache, 0, sizeof ColorCache);

    bool rgb;
    if (vgaColorDepth == VGA_DEPTH_RGB) {
        rgb = true;
    } else if (vgaColorDepth == VGA_DEPTH_INDEX) {
        rgb = false;
    } else {
        pcPrintf(">16 bit color not implemented yet!\n");
        return nullptr;
    }

    auto* record = static_cast<VgaContext*>(pcCalloc(1, sizeof(VgaContext)));
    if (record == nullptr) {
        return nullptr;
    }
    const float scale = rgb ? 255.0f : 0.0f;
    record->visual =
        mesaCreateVisual(rgb, false, false, 16, 8, 16, rgb ? 0 : 8, scale, scale, scale, scale);
    if (record->visual == nullptr) {
        vgaDiscardContext(record);
        return nullptr;
    }
    record->context = mesaCreateContext(record->visual, nullptr, record);
    if (record->context == nullptr) {
        vgaDiscardContext(record);
        return nullptr;
    }
    record->frameBuffer = mesaCreateFrameBuffer(record->visual);
    if (record->frameBuffer == nullptr) {
        vgaDiscardContext(record);
        return nullptr;
    }
    record->drawIndex = 1;
    record->drawRed = 255;
    record->drawGreen = 255;
    record->drawBlue = 255;
    record->width = 0;
    record->height = 0;
    return record;
}

// A binding the library refuses leaves nothing current: no context, no operations installed,
// no viewport. The binding has said why.
void vgaMakeCurrent(VgaContext* context) {
    process::settleBackgroundWork();
    if (!mesaMakeCurrent(context->context, context->frameBuffer)) {
        mesaMakeCurrent(nullptr, nullptr);
        return;
    }
    // The table must be filled before the first viewport, which asks queryBufferSize.
    vgaInstallOperations(context->context);
    if (context->width == 0 || context->height == 0) {
        context->width = vgaScreenWidth();
        context->height = vgaScreenHeight();
        // A frame buffer the library cannot size leaves nothing current; the binding says so.
        mesaViewport(context->context, 0, 0, vgaScreenWidth(), vgaScreenHeight());
    }
}

void vgaDestroyContext(VgaContext* context) {
    process::settleBackgroundWork();
    if (context == nullptr) {
        return;
    }
    vgaDiscardContext(context); // the binding leaves nothing current when it was
}

// The one current context is the binding's: the driver's record is its driver data.
VgaContext* vgaCurrentContext() {
    return static_cast<VgaContext*>(mesaCurrentDriverData());
}

// Presenting happens at the next colour clear, never here.
void vgaShowFrame() {}

std::int32_t vgaGetColorDepth() {
    return vgaColorDepth;
}
std::int32_t vgaScreenWidth() {
    return PC_SCREEN_WIDTH;
}
std::int32_t vgaScreenHeight() {
    return PC_SCREEN_HEIGHT;
}
void vgaSetIndex(std::uint32_t index) {
    process::settleBackgroundWork();
    vgaCurrentContext()->drawIndex = index;
}

// Clears always leave index 0, so the clear value is not kept.
void vgaSetClearIndex(MesaContext*, std::uint32_t) {}
void vgaSetClearColor(MesaContext*, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) {}

void vgaSetDrawIndex(MesaContext*, std::uint32_t index) {
    vgaCurrentContext()->drawIndex = index;
}

// Front and back both draw into the one BackBuffer.
std::uint8_t vgaSelectBuffer(MesaContext*, std::uint32_t) {
    return 1;
}

void vgaQueryBufferSize(MesaContext*, std::int32_t* width, std::int32_t* height) {
    VgaContext* current = vgaCurrentContext();
    current->width = vgaScreenWidth();
    current->height = vgaScreenHeight();
    *width = current->width;
    *height = current->height;
}
