/*
 * Fills the history area with a single square button in the middle of a grid. A click runs the two
 * callbacks that the connection keeps, one after the other.
 */
#include "App/History/Views/HistoryEmpty.hpp"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>

#include "App/History/Views/HistoryEmptyStartButton.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Views/Icons/SymbolImages.hpp"
#include "App/Views/Look/Theme.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

HistoryEmpty::HistoryEmpty(std::function<void()> onStart, std::function<void()> showSubtitleWindow, QWidget* parent)
    : QWidget(parent), button_(new HistoryEmptyStartButton(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    button_->setCursor(Qt::PointingHandCursor);
    button_->setFocusPolicy(Qt::TabFocus);
    // The button paints its caption itself and is given no text(), so assistive technology needs
    // the name set here.
    Accessibility::name(button_, QString::fromStdString(localized("开始录音")));
    button_->setFixedSize(static_cast<int>(side), static_cast<int>(side));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button_, 0, 0, Qt::AlignCenter);
    // The order matters: onStart finishes before showSubtitleWindow is called. Either callback may
    // be empty and is then skipped.
    connect(button_, &QAbstractButton::clicked, this,
            [onStart = std::move(onStart), showSubtitleWindow = std::move(showSubtitleWindow)] {
                if (onStart) onStart();
                if (showSubtitleWindow) showSubtitleWindow();
            });
}

}  // namespace lumenvale
