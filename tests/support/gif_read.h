// A small animated-GIF reader for the tests (giflib): every frame as the viewer shows it, the
// frame's sub-image drawn over the picture before it, as red, green, blue bytes.
#pragma once

#include <gif_lib.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Decodes a whole GIF into memory, then replays its sub-images in file order on one RGB canvas
// that starts black. After each sub-image the full canvas is copied into a GifFrame, so rgb covers
// the whole screen even when the stored rectangle is a small patch. readGif gathers these frames
// in a GifMovie, or returns false with the reason in why.
struct GifFrame {
    std::vector<std::uint8_t> rgb; // width * height * 3, top row first
    int delayCs = 0;
    bool localMap = false;                        // the frame brings a palette of its own
    int left = 0, top = 0, width = 0, height = 0; // the sub-image stored
};

struct GifMovie {
    int width = 0;
    int height = 0;
    bool loops = false; // has the NETSCAPE2.0 looping extension
    std::vector<GifFrame> frames;
};

// A file that fails to open or decode leaves movie untouched; a failure in a later frame leaves
// the frames before it in movie.
inline bool readGif(const std::string& path, GifMovie& movie, std::string& why) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) {
        why = GifErrorString(error);
        return false;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        why = GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        return false;
    }
    movie = GifMovie{};
    movie.width = gif->SWidth;
    movie.height = gif->SHeight;
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(movie.width) * movie.height * 3, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& desc = image.ImageDesc;
        // A frame's own palette takes precedence over the file's shared one.
        const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
        // These bounds keep every canvas write below in range, and the raster is read as plain
        // top-to-bottom rows.
        if (map == nullptr || desc.Left + desc.Width > movie.width ||
            desc.Top + desc.Height > movie.height || desc.Interlace) {
            why = "frame " + std::to_string(i) + " has no palette or lies outside the screen";
            DGifCloseFile(gif, &error);
            return false;
        }
        for (int j = 0; j < image.ExtensionBlockCount; ++j) {
            const ExtensionBlock& block = image.ExtensionBlocks[j];
            // The identifier is 11 bytes with no terminating zero, hence the explicit length.
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::string(reinterpret_cast<const char*>(block.Bytes), 11) == "NETSCAPE2.0") {
                movie.loops = true;
            }
        }
        GifFrame frame;
        GraphicsControlBlock control;
        // Without a graphics control block the delay stays 0.
        if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) {
            frame.delayCs = control.DelayTime;
        }
        frame.localMap = desc.ColorMap != nullptr;
        frame.left = desc.Left;
        frame.top = desc.Top;
        frame.width = desc.Width;
        frame.height = desc.Height;
        for (int y = 0; y < desc.Height; ++y) {
            for (int x = 0; x < desc.Width; ++x) {
                int index = image.RasterBits[y * desc.Width + x];
                if (index >= map->ColorCount) {
                    why = "pixel outside the palette";
                    DGifCloseFile(gif, &error);
                    return false;
                }
                // On a 320-wide screen, Left 10, Top 2, x 1, y 1 gives (3 * 320 + 11) * 3 = 2913.
                std::size_t at =
                    (static_cast<std::size_t>(desc.Top + y) * movie.width + desc.Left + x) * 3;
                canvas[at] = map->Colors[index].Red;
                canvas[at + 1] = map->Colors[index].Green;
                canvas[at + 2] = map->Colors[index].Blue;
            }
        }
        // Copied, not moved: the next frame draws over this same canvas.
        frame.rgb = canvas;
        movie.frames.push_back(std::move(frame));
    }
    DGifCloseFile(gif, &error);
    return true;
}
