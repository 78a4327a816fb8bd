// The screen's whole picture in one pass: frame memory through the palette, enlarged to the
// picture's place in the output with sharp pixels (as a whole-number nearest enlargement by the
// place's preScale would give) and fitted smoothly (linear, as between the enlarged pixels),
// black around it. Written straight into the pixels it is shown from (a window's framebuffer, or a
// streaming texture of its size where a renderer draws).
#pragma once

#include "host/display/picture_place.h"
#include "pc/pc.h"

#include <cstdint>
#include <vector>

namespace host {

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

// A part of the output, in its pixels; empty when width or height is 0.
struct OutputRect {
    int x = 0, y = 0, width = 0, height = 0;
};

class PictureScaler {
  public:
    // Whole multiples only (PictureFit::integerScale): sharp pixels, no fit.
    explicit PictureScaler(bool integerScale = false) : integerScale_(integerScale) {}
    // Fills out (outWidth x outHeight pixels, pitch bytes a row) from frame memory through the
    // 256 ARGB colours, and gives the part it wrote. With keep, out still holds this scaler's
    // last draw: only the pixels whose source pixels changed are written, or all of them when
    // the colours or the output's geometry did.
    OutputRect draw(const std::uint8_t frame[], const std::uint32_t colours[256],
                    const PictureRect& place, int outWidth, int outHeight, std::uint32_t* out,
                    int pitch, bool keep = false);

  private:
    void measure(const PictureRect& place, int outWidth, int outHeight);
    // The output columns that read the source columns from to to; false when none does.
    bool outputColumns(int from, int to, int& first, int& last) const;
    void noteChanges(const std::uint8_t frame[], const std::uint32_t colours[256], bool keep);
    // The output columns that read a change in the source rows first to last; false when none.
    bool changedColumns(int first, int last, int& from, int& to) const;
    void scaleRow(const std::uint8_t frame[], const std::uint32_t colours[256], int row,
                  std::uint32_t* line) const;

    bool integerScale_;
    PictureRect place_{};
    int outWidth_ = 0;
    int outHeight_ = 0;
    struct Run {
        int source, start, count;
    };
    std::vector<Run> runs_;  // output columns from one source pixel (the row's width: black)
    std::vector<int> runAt_; // each output column's run
    struct Blended {
        int x, second, weight;
    };
    std::vector<Blended> blended_; // the columns that lie between two source pixels
    struct Readers {
        int first, last; // -1 when no output column reads the source column
    };
    std::vector<Readers> readers_; // the output columns that read each source column
    std::vector<ScaleStep> rows_;
    std::vector<std::uint32_t> upper_; // the two source rows of the output row, scaled across
    std::vector<std::uint32_t> lower_;
    // This draw's changes: all of it (whole_), or the source columns changed in each row
    // (none: from > to).
    bool whole_ = true;
    int changedFrom_[PC_SCREEN_HEIGHT] = {};
    int changedTo_[PC_SCREEN_HEIGHT] = {};
    bool drawn_ = false; // the last draw's frame and colours, for keep
    std::uint8_t drawnFrame_[PC_FRAME_BYTES] = {};
    std::uint32_t drawnColours_[256] = {};
};

} // namespace host
