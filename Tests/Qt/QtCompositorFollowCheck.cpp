// Run by x11-stacking.sh against Xvfb and openbox: a window with a clear body (opacity 0) under a compositor that
// starts after it shows what lies behind it, with no old text left where the text was; without the compositor the
// body is opaque again. The watcher reports the compositor's arrival and departure.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

#include "App/Desktop/QtX11Compositor.hpp"
#include "App/Views/Window/LumenvaleHostWindow.hpp"
#include "App/Views/Window/RoundedWindow.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace {

using lumenvale::LumenvaleHostWindow;
using lumenvale::QtX11Compositor;
using lumenvale::RoundedWindow;
using lumenvale::testing::processEventsUntil;

const QColor behind(32, 192, 64);

// What the screen shows of `window`'s rectangle, as the X server composes it.
QImage onScreen(const QWidget& window) {
    const QRect frame = window.geometry();
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

bool near(QColor seen, QColor expected) {
    return std::abs(seen.red() - expected.red()) < 12 && std::abs(seen.green() - expected.green()) < 12 &&
           std::abs(seen.blue() - expected.blue()) < 12;
}

// Pixels of `area` that are close to white: the text's.
int whitePixels(const QImage& image, QRect area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor seen = image.pixelColor(x, y);
            if (seen.red() > 200 && seen.green() > 200 && seen.blue() > 200) ++count;
        }
    }
    return count;
}

// Pixels of `area` that show neither `body` nor the grey edge of the text over black (the body's hairline border lies
// outside every area looked at).
int otherPixels(const QImage& image, QRect area, QColor body) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor seen = image.pixelColor(x, y);
            if (!near(seen, body) && !(seen.red() > 60 && seen.red() == seen.green() && seen.green() == seen.blue())) {
                ++count;
            }
        }
    }
    return count;
}

void keep(const QImage& image, const char* name) {
    const QByteArray folder = qgetenv("LUMENVALE_CHECK_SCREENSHOTS");
    if (!folder.isEmpty()) image.save(QDir(QString::fromUtf8(folder)).filePath(QString::fromUtf8(name) + ".png"));
}

int fail(const char* what, const QImage& seen) {
    keep(seen, "compositor-follow-failure");
    std::printf("FAIL: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QtX11Compositor compositor;
    if (compositor.isActive().get()) {
        std::printf("FAIL: a compositor already runs on the test's screen\n");
        return 1;
    }

    // A plain window behind, in a colour the clear body lets through.
    QWidget backdrop(nullptr, Qt::FramelessWindowHint);
    backdrop.setAutoFillBackground(true);
    QPalette palette = backdrop.palette();
    palette.setColor(QPalette::Window, behind);
    backdrop.setPalette(palette);
    backdrop.setGeometry(0, 0, 900, 700);
    backdrop.show();
    if (!processEventsUntil([&] { return backdrop.windowHandle()->isExposed(); })) {
        std::printf("FAIL: the backdrop never showed\n");
        return 1;
    }

    // The subtitle window's body at opacity 0, with a line of text.
    LumenvaleHostWindow window({QStringLiteral("实时字幕"), QSize(600, 300), QSize(200, 100), QSize(), true, true});
    RoundedWindow::Look look;
    look.cornerRadius = 24;
    look.solid = Qt::black;
    look.opacity = 0;
    auto* text = new QLabel(QStringLiteral("HELLO WORLD"));
    text->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    QFont font = text->font();
    font.setPixelSize(40);
    font.setBold(true);
    text->setFont(font);
    auto* content = new QWidget;
    text->setParent(content);
    window.setRootView(new RoundedWindow(look, content));
    text->setGeometry(40, 40, 520, 60);
    // The edge grips and buttons stay out of the picture: only the body and its text are looked at.
    window.buttons().setHidden(true);
    window.move(150, 150);
    window.show();
    if (!processEventsUntil([&] { return window.windowHandle()->isExposed(); })) {
        std::printf("FAIL: the window never showed\n");
        return 1;
    }
    const QRect first(40, 40, 520, 60);
    const QRect second(40, 180, 520, 60);
    const QPoint clear(300, 140);
    // Without a compositor the X server drops the alpha: the clear body shows black.
    if (!processEventsUntil([&] {
            const QImage seen = onScreen(window);
            return near(seen.pixelColor(clear), Qt::black) && whitePixels(seen, first) > 200;
        })) {
        return fail("without a compositor the body did not show black with the text", onScreen(window));
    }
    keep(onScreen(window), "compositor-none");

    QProcess manager;
    manager.start(QStringLiteral("xcompmgr"), {});
    if (!manager.waitForStarted(10000)) {
        std::printf("skipped: xcompmgr did not start\n");
        return 77;
    }
    if (!processEventsUntil([&] { return compositor.isActive().get(); })) {
        return fail("the compositor's arrival was not reported", onScreen(window));
    }
    // The whole body lets the backdrop through, and the text stays where it is.
    if (!processEventsUntil([&] {
            const QImage seen = onScreen(window);
            return near(seen.pixelColor(clear), behind) && near(seen.pixelColor(20, 280), behind) &&
                   whitePixels(seen, first) > 200 && otherPixels(seen, QRect(4, 110, 592, 180), behind) == 0;
        })) {
        return fail("under the late compositor the clear body did not show what lies behind it", onScreen(window));
    }
    keep(onScreen(window), "compositor-arrived");

    // The text moves: nothing of it stays where it was.
    text->setGeometry(second);
    if (!processEventsUntil([&] {
            const QImage seen = onScreen(window);
            return whitePixels(seen, first) == 0 && whitePixels(seen, second) > 200 &&
                   otherPixels(seen, QRect(4, 4, 592, 166), behind) == 0;
        })) {
        return fail("the old text stayed on screen after it moved", onScreen(window));
    }
    keep(onScreen(window), "compositor-moved");

    manager.terminate();
    manager.waitForFinished(10000);
    if (!processEventsUntil([&] { return !compositor.isActive().get(); })) {
        return fail("the compositor's departure was not reported", onScreen(window));
    }
    text->setGeometry(first);
    if (!processEventsUntil([&] {
            const QImage seen = onScreen(window);
            return near(seen.pixelColor(clear), Qt::black) && whitePixels(seen, first) > 200 &&
                   whitePixels(seen, second) == 0;
        })) {
        return fail("after the compositor left the body was not opaque with the text where it is", onScreen(window));
    }
    keep(onScreen(window), "compositor-left");
    std::printf("ok: the clear body followed the compositor's arrival and departure\n");
    return 0;
}
