/*
 * Draws a small fixed-size button with a symbol centred in it, 2.25 + 11.5 + 2.25 filling the 16
 * units; whoever owns it handles the click.
 */
#include "App/History/Views/WordStats/HistoryVocabularySearchClearButton.hpp"

#include <QPainter>

#include "App/Views/Icons/SymbolImages.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

HistoryVocabularySearchClearButton::HistoryVocabularySearchClearButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(16, 16);
    setCursor(Qt::ArrowCursor);
    // Tab reaches the button but a click does not, so clicking leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setToolTip(qt(localized("清空搜索")));
}

void HistoryVocabularySearchClearButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    SymbolImages::draw(painter, "xmark.circle.fill", QRectF(2.25, 2.25, 11.5, 11.5), Theme::txTertiary());
}

}  // namespace lumenvale
