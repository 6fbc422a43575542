// Run by x11-stacking.sh against Xvfb, in the program's own look: a dimmed menu entry (a translation target that is not
// installed) is drawn dim, in its grey text alone, not embossed with a light copy beside it. The X11 platform's theme
// asks the style to etch disabled text; the offscreen platform's does not, hence a check against a real X server.
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <cstdio>

#include "App/Launch/Views/ApplicationController.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    lumenvale::ApplicationController::applyLook();
    QMenu menu;
    menu.addAction(QStringLiteral("Español"));
    QAction* dimmed = menu.addAction(QStringLiteral("日本語\t未安装"));
    dimmed->setEnabled(false);
    menu.popup(QPoint(40, 40));
    if (!lumenvale::testing::processEventsUntil([&] { return menu.isVisible(); }, 5000)) {
        std::printf("FAIL: the menu never showed\n");
        return 1;
    }
    const QImage look = menu.grab().toImage();
    const QRect row = menu.actionGeometry(dimmed);
    int text = 0;
    int bright = 0;
    for (int y = row.top(); y <= row.bottom(); ++y) {
        for (int x = row.left(); x <= row.right(); ++x) {
            const int gray = qGray(look.pixel(x, y));
            text += gray > 0x40 ? 1 : 0;
            bright += gray > 0x90 ? 1 : 0;
        }
    }
    if (text == 0) {
        std::printf("FAIL: the dimmed entry shows no text\n");
        return 1;
    }
    if (bright > 0) {
        std::printf("FAIL: %d pixels of the dimmed entry are brighter than its grey text (an etched light copy)\n",
                    bright);
        return 1;
    }
    std::printf("ok: the dimmed entry is drawn in its grey text alone (%d pixels)\n", text);
    return 0;
}
