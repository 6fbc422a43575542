/*
 * Copies a limited number of an entry's forms at construction, fixes the window's size from them
 * and paints from those copies alone, so one popover shows one entry for its whole life. The
 * height summed in the constructor and the y steps of the paint handler describe the same layout
 * and have to change together.
 */
#include "App/History/Views/WordStats/HistoryWordFormsPopover.hpp"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "App/History/WordStats/HistoryWordStatsPanelModel.hpp"
#include "App/History/Views/WordStats/HistoryWordStatsPaint.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace wspv = word_stats_panel_view;

HistoryWordFormsPopover::HistoryWordFormsPopover(const HistoryWordStats::VocabularyEntry& entry, QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    // Showing a top-level window normally activates it; without this the window the user is typing
    // in would lose the keyboard.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    for (std::size_t i = 0; i < entry.forms.size() && i < HistoryWordStatsPanelModel::popoverFormLimit; ++i) {
        forms_.emplace_back(entry.forms[i].token, entry.forms[i].count);
    }
    more_ = HistoryWordStatsPanelModel::popoverMoreText(entry);
    const QFont heading = Theme::font(11, wspv::W::semibold);
    // Top margin, heading, gap, rule, then 28 for each row: a heading 14 high and three forms give
    // 10 + 14 + 7 + 1 + 84 = 116.
    double height = 10 + wspv::textHeight(heading) + 7 + 1 + 28.0 * static_cast<double>(forms_.size());
    // The closing line adds 4 above and 8 below itself, so the 116 of that example becomes 142.
    if (more_) height += 4 + wspv::textHeight(Theme::font(11, wspv::W::semibold)) + 8;
    setFixedSize(popoverWidth, static_cast<int>(std::ceil(height)));
}

void HistoryWordFormsPopover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Theme::bgElevated());
    const QFont heading = Theme::font(11, wspv::W::semibold);
    double y = 10;
    wspv::drawText(painter, QRectF(12, y, popoverWidth - 24, wspv::textHeight(heading)), qt(localized("词形变化")), heading,
                   Theme::txSecondary());
    y += wspv::textHeight(heading) + 7;
    painter.fillRect(QRectF(0, y, popoverWidth, 1), Theme::line());
    y += 1;
    const QFont token = Theme::font(12, wspv::W::medium);
    const QFont count = Theme::font(12, wspv::W::semibold);
    for (const auto& [form, occurrences] : forms_) {
        const QString number = QString::number(occurrences);
        const double numberWidth = wspv::textWidth(count, number);
        wspv::drawText(painter, QRectF(popoverWidth - 12 - numberWidth, y, numberWidth, 28), number, count, Theme::accentHi(),
                       Qt::AlignRight | Qt::AlignVCenter);
        // The form gets what the count leaves: with a count 20 wide, 180 - 24 - 20 - 8 = 128, and
        // a longer form is elided. The max keeps a very wide count from producing a negative
        // width.
        wspv::drawText(painter, QRectF(12, y, std::max(0.0, popoverWidth - 24 - numberWidth - 8), 28), qt(form), token,
                       Theme::txPrimary());
        y += 28;
    }
    if (more_) {
        y += 4;
        wspv::drawText(painter, QRectF(12, y, popoverWidth - 24, wspv::textHeight(heading)), qt(*more_), heading,
                       Theme::txTertiary());
    }
    painter.setPen(QPen(Theme::line(), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-unit inset keeps the whole 1-wide stroke inside the widget, where it would
    // otherwise be cut in half at the edges.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace lumenvale
