/*
 * Takes a picture of the visible subtitle window in two stages: the widget is rendered to an image
 * right away, and PNG encoding waits until encodePng() is called on the returned object, so the
 * slow part can run elsewhere.
 */
#include "App/Launch/QtScreenshotCapture.hpp"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPixmap>
#include <QWidget>

#include "App/Views/Look/RenderedWidget.hpp"
#include "App/Window/LumenvaleWindowPresenter.hpp"

namespace lumenvale {

namespace {

// A QImage (unlike a QPixmap) may be used on any thread.
class QtScreenshotImage final : public ScreenshotCapture::Image {
public:
    explicit QtScreenshotImage(QImage image) : image_(std::move(image)) {}

    std::optional<std::string> encodePng() const override {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
        QImageWriter writer(&buffer, "png");
        // An empty result counts as a failure even when the writer reports success.
        if (!writer.write(image_) || bytes.isEmpty()) return std::nullopt;
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }

private:
    QImage image_;
};

}  // namespace

std::shared_ptr<const ScreenshotCapture::Image> QtScreenshotCapture::captureSubtitleWindow() {
    const QString title = QString::fromUtf8(LumenvaleWindowPresenter::subtitleTitle.data(),
                                            static_cast<qsizetype>(LumenvaleWindowPresenter::subtitleTitle.size()));
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // The window is recognised by its title alone, so this must be the title the presenter
        // gives it; a hidden match is passed over and the search goes on.
        if (window->windowTitle() != title || !window->isVisible()) continue;
        // A window one pixel wide or high has nothing to show, and ends the search.
        if (window->width() <= 1 || window->height() <= 1) return nullptr;
        QImage image = renderedWidget(*window).toImage();
        if (image.isNull()) return nullptr;
        return std::make_shared<QtScreenshotImage>(std::move(image));
    }
    return nullptr;
}

}  // namespace lumenvale
