/*
 * Lets the user pick a colour by covering each screen with a still picture of itself and reading
 * the pixel that is clicked. sample() grabs and creates the overlays, then shows them; a click,
 * Esc or a failed grab ends in finish(), which closes them all and passes the result on. pending_
 * holds the completion of the running request and is what marks it as unanswered.
 */
#include "App/Settings/ColorPicker/QtScreenColorSampler.hpp"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <utility>

namespace lumenvale {

namespace {

// One screen's frozen picture; reports the pixel under a left click, or a cancel.
class SamplerOverlay final : public QWidget {
public:
    SamplerOverlay(QScreen* screen, QPixmap picture, std::function<void(std::optional<SrgbColor>)> answer)
        : QWidget(nullptr,
                  Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint),
          picture_(std::move(picture)),
          image_(picture_.toImage()),
          answer_(std::move(answer)) {
        // Closing an overlay also schedules its deletion, so finish() needs no delete, and an
        // overlay can be closed from inside its own event handler.
        setAttribute(Qt::WA_DeleteOnClose);
        setCursor(Qt::CrossCursor);
        setFocusPolicy(Qt::StrongFocus);
        setGeometry(screen->geometry());
        setScreen(screen);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawPixmap(rect(), picture_);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::RightButton) {
            answer_(std::nullopt);
            return;
        }
        // Other buttons are ignored and sampling goes on.
        if (event->button() != Qt::LeftButton) return;
        // The picture has the screen's device pixels; a logical point covers devicePixelRatio of them.
        const double ratio = picture_.devicePixelRatio();
        // With a ratio of 2, a click at (10.5, 20) reads pixel (21, 40).
        const QPoint pixel(static_cast<int>(event->position().x() * ratio),
                           static_cast<int>(event->position().y() * ratio));
        if (!image_.rect().contains(pixel)) {
            answer_(std::nullopt);
            return;
        }
        const QColor color = image_.pixelColor(pixel);
        answer_(SrgbColor{color.redF(), color.greenF(), color.blueF()});
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) answer_(std::nullopt);
    }

private:
    // Has to stay declared before image_, whose initialiser converts this member.
    QPixmap picture_;
    QImage image_;
    std::function<void(std::optional<SrgbColor>)> answer_;
};

}  // namespace

QtScreenColorSampler::~QtScreenColorSampler() {
    for (const auto& overlay : overlays_) delete overlay.data();
}

void QtScreenColorSampler::sample(Completion done) {
    // A request that is still open is answered with no colour and its overlays are closed before
    // the new one takes its place.
    if (pending_) finish(std::nullopt);
    // Stored before the screens are grabbed, so a failure in the loop reaches the new caller
    // through finish().
    pending_ = std::move(done);
    const auto answer = [this](std::optional<SrgbColor> color) { finish(color); };
    for (QScreen* screen : QGuiApplication::screens()) {
        // No overlay is shown until every screen has been grabbed, so none of this request's
        // overlays appears in a picture. One failed grab cancels the whole request.
        QPixmap picture = screen->grabWindow(0);
        if (picture.isNull()) {
            finish(std::nullopt);
            return;
        }
        overlays_.emplace_back(new SamplerOverlay(screen, std::move(picture), answer));
    }
    if (overlays_.empty()) {
        finish(std::nullopt);
        return;
    }
    for (const auto& overlay : overlays_) overlay->show();
    // Esc must reach an overlay although none was clicked yet.
    if (QWidget* first = overlays_.front()) {
        first->activateWindow();
        first->setFocus();
        first->grabKeyboard();
    }
}

std::vector<QWidget*> QtScreenColorSampler::overlays() const {
    std::vector<QWidget*> shown;
    for (const auto& overlay : overlays_) {
        if (overlay) shown.push_back(overlay.data());
    }
    return shown;
}

void QtScreenColorSampler::finish(std::optional<SrgbColor> color) {
    for (const auto& overlay : overlays_) {
        if (!overlay) continue;
        // The keyboard was grabbed for the first overlay only; releasing it on the others does no
        // harm and saves tracking which one holds it.
        overlay->releaseKeyboard();
        overlay->close();
    }
    overlays_.clear();
    // The exchange below empties pending_, so a completion is queued once, and a further answer
    // stops here.
    if (!pending_) return;
    // Answered from the event loop, after the overlay's own event handler has returned.
    QTimer::singleShot(0, qApp, [done = std::exchange(pending_, {}), color] { done(color); });
}

QtScreenColorSampler& QtScreenColorSampler::shared() {
    // Created at the first call and shared by later callers, so a second caller's sample() cancels
    // a request still open from the first.
    static QtScreenColorSampler sampler;
    return sampler;
}

}  // namespace lumenvale
