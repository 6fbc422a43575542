#pragma once
// What a person sees of the caption text in a grab of the subtitle window's captions.
#include <QImage>
#include <QRect>

namespace lumenvale::testing {

// Text pixels (light on the dark body) in `area` of `image`, the overlay scroll bar's lane at its right left out.
inline int captionTextPixels(const QImage& image, QRect area) {
    int count = 0;
    area = area.adjusted(0, 0, -24, 0) & image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(image.pixel(x, y)) > 90) ++count;
        }
    }
    return count;
}

}  // namespace lumenvale::testing
