// Where the screen's picture goes in an output of pixels (a window, a surface): the largest of
// its shape (4:3, or 320x200 with square pixels) that fits, centred, or whole multiples only with
// integerScale.
#pragma once

namespace host {

// How the picture is fitted to its output.
struct PictureFit {
    bool squarePixels = false; // 320x200 as it is, instead of the monitor's 4:3 (320x240)
    bool integerScale = false; // only whole multiples of the picture, sharp, with black borders
};

// Where the picture goes in an output of outWidth x outHeight pixels.
struct PictureRect {
    int x = 0, y = 0, width = 0, height = 0;
    int preScale = 1; // the whole-number enlargement done before the final fit
};
PictureRect placePicture(int outWidth, int outHeight, const PictureFit& fit);

} // namespace host
