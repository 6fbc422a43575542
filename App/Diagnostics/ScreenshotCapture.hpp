#pragma once
#include <memory>
#include <optional>
#include <string>

namespace lumenvale {

// Takes the pixels of the subtitle window. Capturing runs on the main executor; the image it hands back is
// encoded on the screenshot writer's queue, so it must not depend on the main thread any more.
class ScreenshotCapture {
public:
    class Image {
    public:
        virtual ~Image() = default;
        // The PNG bytes, or none when encoding fails.
        virtual std::optional<std::string> encodePng() const = 0;
    };

    virtual ~ScreenshotCapture() = default;
    // The first visible window titled "实时字幕" larger than 1 × 1, or none.
    virtual std::shared_ptr<const Image> captureSubtitleWindow() = 0;
};

}  // namespace lumenvale
