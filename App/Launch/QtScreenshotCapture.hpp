#pragma once
#include "App/Diagnostics/ScreenshotCapture.hpp"

namespace lumenvale {

// Grabs the subtitle window with QWidget::grab() on the GUI thread; the image is encoded by QImageWriter off it.
class QtScreenshotCapture final : public ScreenshotCapture {
public:
    std::shared_ptr<const Image> captureSubtitleWindow() override;
};

}  // namespace lumenvale
