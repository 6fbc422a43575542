/*
 * Finds the window that carries the subtitle title among the top-level widgets and tests the
 * pointer's screen position against its frame, title bar included; without such a window the
 * answer is nullopt, not false.
 */
#include "App/Subtitle/Views/QtSubtitlePointer.hpp"

#include <QApplication>
#include <QCursor>
#include <QWidget>

#include "App/Views/QtString.hpp"
#include "App/Window/LumenvaleWindowPresenter.hpp"

namespace lumenvale {

std::optional<bool> QtSubtitlePointer::isInsideSubtitleWindow() const {
    const QString title = qt(LumenvaleWindowPresenter::subtitleTitle);
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isWindow() && window->windowTitle() == title)
            return window->frameGeometry().contains(QCursor::pos());
    }
    return std::nullopt;
}

}  // namespace lumenvale
