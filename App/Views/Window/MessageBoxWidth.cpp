/*
 * Widens a message box to suit its informative text: slashes in both texts gain invisible break
 * points, then the widest line, within a cap, becomes the minimum width of the informative label.
 */
#include "App/Views/Window/MessageBoxWidth.hpp"

#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <algorithm>

namespace lumenvale {

QString breakablePaths(const QString& text) {
    constexpr QChar zeroWidthSpace(0x200B);
    QString out;
    out.reserve(text.size() + text.count(QLatin1Char('/')));
    for (qsizetype i = 0; i < text.size(); ++i) {
        out += text[i];
        // A slash that already has its zero-width space is left alone, so fitting the same box
        // twice does not pile up more of them.
        if (text[i] == QLatin1Char('/') && (i + 1 == text.size() || text[i + 1] != zeroWidthSpace)) {
            out += zeroWidthSpace;
        }
    }
    return out;
}

void fitMessageBoxToText(QMessageBox& box) {
    box.setText(breakablePaths(box.text()));
    if (box.informativeText().isEmpty()) return;
    box.setInformativeText(breakablePaths(box.informativeText()));
    auto* message = box.findChild<QLabel*>(QLatin1String(informativeLabelName));
    if (message == nullptr) return;
    const QFontMetrics metrics(message->font());
    int natural = 0;
    for (const QString& line : box.informativeText().split(QLatin1Char('\n'))) {
        natural = std::max(natural, metrics.horizontalAdvance(line) + 1);
    }
    int limit = maximumMessageWidth;
    // With a 1920 px wide area a 300 px line asks for 301 and a 600 px line for 440; an 800 px
    // area lowers the cap to 400.
    if (const QScreen* screen = box.screen()) limit = std::min(limit, screen->availableGeometry().width() / 2);
    message->setMinimumWidth(std::min(natural, limit));
}

}  // namespace lumenvale
