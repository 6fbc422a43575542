/*
 * Passes the screen's usable area to the layout rule for the first show and sets the answer on the
 * window in whole pixels.
 */
#include "App/History/Views/QtHistoryWindowLayout.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

#include "App/History/HistoryWindowLayout.hpp"

namespace lumenvale::QtHistoryWindowLayout {

void applyFirstShowFrame(QWidget& window, bool hasRecordings) {
    QScreen* screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    HistoryWindowLayout::Frame visible;
    if (screen != nullptr) {
        const QRect available = screen->availableGeometry();
        visible = {static_cast<double>(available.x()), static_cast<double>(available.y()),
                   static_cast<double>(available.width()), static_cast<double>(available.height())};
    }
    // With no screen at all, `visible` goes in with its default values.
    const auto frame = HistoryWindowLayout::firstShowFrame(hasRecordings, visible);
    // Each value is rounded by itself to the nearest integer, so 100.5 becomes 101 where a plain
    // cast would give 100.
    window.setGeometry(static_cast<int>(std::lround(frame.x)), static_cast<int>(std::lround(frame.y)),
                       static_cast<int>(std::lround(frame.width)), static_cast<int>(std::lround(frame.height)));
}

}  // namespace lumenvale::QtHistoryWindowLayout
