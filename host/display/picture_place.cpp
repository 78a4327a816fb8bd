/*
 * Fits the screen's shape into an output and centres it, by whole multiples or as large as it
 * goes.
 */
#include "host/display/picture_place.h"

#include "host/screen_geometry.h"

#include <algorithm>

namespace host {

PictureRect placePicture(int outWidth, int outHeight, const PictureFit& fit) {
    PictureRect place;
    const int width = PC_SCREEN_WIDTH;
    const int height = shownHeight(fit.squarePixels);
    if (outWidth <= 0 || outHeight <= 0) {
        return place;
    }
    if (fit.integerScale) {
        // For 320x240 in 1000x700 the factor is min(3, 2) = 2. An output smaller than the picture
        // still gets 1, and x or y below then turns negative.
        int factor = std::max(1, std::min(outWidth / width, outHeight / height));
        place.width = width * factor;
        place.height = height * factor;
        place.preScale = factor;
    } else {
        // The largest picture of the right shape that fits, centred.
        if (static_cast<long long>(outWidth) * height <=
            static_cast<long long>(outHeight) * width) {
            place.width = outWidth;
            place.height = static_cast<int>(static_cast<long long>(outWidth) * height / width);
        } else {
            place.height = outHeight;
            place.width = static_cast<int>(static_cast<long long>(outHeight) * width / height);
        }
        // Counted against the stored rows, not the shown height: 933x700 gives min(2, 3) = 2.
        place.preScale =
            std::max(1, std::min(place.width / PC_SCREEN_WIDTH, place.height / PC_SCREEN_HEIGHT));
    }
    place.x = (outWidth - place.width) / 2;
    place.y = (outHeight - place.height) / 2;
    return place;
}

} // namespace host
