// A display's whole output painted into 32-bit pixels (0xFFRRGGBB): the screen through the
// one-pass scaler and, when shown, the palette view at the right, enlarged by whole numbers,
// black around it. The window draws it straight into its surface, or into a texture where it
// has to go through a renderer.
#pragma once

#include "host/display/picture_place.h"
#include "host/display/picture_scale.h"
#include "pc/machine.h"

#include <cstdint>
#include <vector>

namespace host {

// outWidth x outHeight pixels, rows pitch bytes apart.
struct PixelTarget {
    std::uint32_t* pixels = nullptr;
    int width = 0, height = 0, pitch = 0;
};

class PicturePainter {
  public:
    explicit PicturePainter(const PictureFit& fit) : fit_(fit), scaler_(fit.integerScale) {}
    // Gives the part of the target painted. With keep, the target still holds this painter's
    // last paint, and only what changed since is painted again.
    OutputRect paint(const std::uint8_t frame[], const pc::DacTable& dac,
                     const pc::DacActivity& activity, bool paletteShown, const PixelTarget& target,
                     bool keep = false);

  private:
    PictureFit fit_;
    PictureScaler scaler_;
    std::vector<std::uint32_t> view_; // the palette view in its own pixels
    bool viewPainted_ = false;        // whether the last paint had the view
};

} // namespace host
