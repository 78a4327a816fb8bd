// The window's whole picture in one pass: frame memory through the palette, enlarged to the
// picture's place in the output with sharp pixels (as a whole-number nearest enlargement by the
// place's preScale would give) and fitted smoothly (linear, as between the enlarged pixels),
// black around it. Written straight into a streaming texture of the window's size, so the
// renderer only copies it out.
#pragma once

#include "display_window.h"

#include <cstdint>
#include <vector>

namespace pc {

// For one axis of the output: the source pixel each output pixel starts from, the next one, and
// the next one's weight out of 256 (0 where the output pixel lies within one source pixel).
// Outside the picture the source is -1. Smooth: sharp pixels enlarged preScale times, then a
// linear fit; otherwise the nearest source pixel.
struct ScaleStep {
    int first;
    int second;
    int weight;
};
std::vector<ScaleStep> scaleSteps(int outSize, int place, int placeSize, int sourceSize,
                                  int preScale, bool smooth);

class WindowScaler {
  public:
    // Whole multiples only (WindowOptions::integerScale): sharp pixels, no fit.
    explicit WindowScaler(bool integerScale = false) : integerScale_(integerScale) {}
    // Fills out (outWidth x outHeight pixels, pitch bytes a row) from frame memory through the
    // 256 ARGB colours.
    void draw(const std::uint8_t frame[], const std::uint32_t colours[256],
              const PictureRect& place, int outWidth, int outHeight, std::uint32_t* out, int pitch);

  private:
    bool integerScale_;
    PictureRect place_{};
    int outWidth_ = 0;
    int outHeight_ = 0;
    struct Run {
        int source, count;
    };
    std::vector<Run> runs_; // output columns from one source pixel (the row's width: black)
    struct Blended {
        int x, second, weight;
    };
    std::vector<Blended> blended_; // the columns that lie between two source pixels
    std::vector<ScaleStep> rows_;
    std::vector<std::uint32_t> upper_; // the two source rows of the output row, scaled across
    std::vector<std::uint32_t> lower_;
};

} // namespace pc
