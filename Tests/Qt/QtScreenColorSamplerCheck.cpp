// Run by x11-stacking.sh against Xvfb and openbox: the eyedropper's overlays must show what the X server shows, so
// that a click over a window filled with a known colour answers that colour; Esc and a right click cancel.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <optional>

#include "App/Look/SrgbColor.hpp"
#include "App/Settings/ColorPicker/QtScreenColorSampler.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace {

using lumenvale::QtScreenColorSampler;
using lumenvale::SrgbColor;
using lumenvale::testing::processEventsUntil;

int fail(const char* what) {
    std::printf("FAIL: %s\n", what);
    return 1;
}

struct Answer {
    bool arrived = false;
    std::optional<SrgbColor> color;
};

// Starts a request and waits until its overlays are on screen.
bool startSampling(QtScreenColorSampler& sampler, Answer& answer) {
    answer = {};
    sampler.sample([&answer](std::optional<SrgbColor> color) {
        answer.arrived = true;
        answer.color = color;
    });
    return processEventsUntil([&] {
        const auto overlays = sampler.overlays();
        if (overlays.empty()) return false;
        for (QWidget* overlay : overlays) {
            if (!overlay->windowHandle() || !overlay->windowHandle()->isExposed()) return false;
        }
        return true;
    });
}

// A mouse button pressed over the overlay at a global position.
void clickOverlay(QWidget* overlay, QPoint global, Qt::MouseButton button) {
    const QPointF local = overlay->mapFromGlobal(global);
    QMouseEvent pressed(QEvent::MouseButtonPress, local, QPointF(global), button, button, Qt::NoModifier);
    QApplication::sendEvent(overlay, &pressed);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget swatch(nullptr, Qt::FramelessWindowHint);
    swatch.setAutoFillBackground(true);
    QPalette palette = swatch.palette();
    palette.setColor(QPalette::Window, QColor(12, 180, 99));
    swatch.setPalette(palette);
    swatch.setGeometry(300, 200, 240, 160);
    swatch.show();
    if (!processEventsUntil([&] { return swatch.windowHandle()->isExposed(); }))
        return fail("the swatch was never exposed");
    // Let the server draw the swatch before the screen is grabbed.
    processEventsUntil([] { return false; }, 500);

    QtScreenColorSampler sampler;
    Answer answer;
    if (!startSampling(sampler, answer)) return fail("no overlay was shown");
    const QPoint inside = swatch.mapToGlobal(swatch.rect().center());
    clickOverlay(sampler.overlays().front(), inside, Qt::LeftButton);
    if (answer.arrived) return fail("the answer came inside the click instead of from the event loop");
    if (!processEventsUntil([&] { return answer.arrived; })) return fail("a click gave no answer");
    if (!answer.color) return fail("a click cancelled");
    const std::uint32_t picked = lumenvale::hex24(answer.color);
    if (picked != 0x0CB463) {
        std::printf("FAIL: picked %06X, expected 0CB463\n", picked);
        return 1;
    }
    if (!processEventsUntil([&] { return sampler.overlays().empty(); }))
        return fail("the overlays stayed after the pick");

    if (!startSampling(sampler, answer)) return fail("no overlay for the second request");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(sampler.overlays().front(), &escape);
    if (!processEventsUntil([&] { return answer.arrived; }) || answer.color) return fail("Esc did not cancel");

    if (!startSampling(sampler, answer)) return fail("no overlay for the third request");
    clickOverlay(sampler.overlays().front(), inside, Qt::RightButton);
    if (!processEventsUntil([&] { return answer.arrived; }) || answer.color)
        return fail("a right click did not cancel");
    std::printf("ok: the overlay answered the swatch's colour; Esc and a right click cancelled\n");
    return 0;
}
