/*
 * Dims the window behind a centred notice that shows an export's progress and offers a cancel
 * button. The picture is painted by hand from noticeRect(), while the button is a real child that
 * resizeEvent places over it. A timer that runs only while the layer is shown turns the indicator,
 * and setProgress feeds the line under the title.
 */
#include "App/History/Views/HistoryExportNotice.hpp"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "App/Views/Controls/PushButton.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

HistoryExportNotice::HistoryExportNotice(std::function<void()> cancel, QWidget* parent) : QWidget(parent) {
    // Thirty degrees every 50 ms makes twelve steps, or 600 ms, to a turn. Only the notice's
    // square is repainted, since the dimmed surroundings don't change.
    turn_.setInterval(50);
    connect(&turn_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 30) % 360;
        update(noticeRect());
    });
    cancel_ = new PushButton(qt(localized("取消导出")), PushButton::Kind::normal, {}, std::move(cancel), this);
}

QRect HistoryExportNotice::noticeRect() const {
    return {(width() - noticeWidth) / 2, (height() - noticeHeight) / 2, noticeWidth, noticeHeight};
}

void HistoryExportNotice::setProgress(const QString& line, bool cancelling) {
    // Set before the early return below, so that a change of `cancelling` takes effect even when
    // the line stays the same.
    cancel_->setEnabled(!cancelling);
    if (line == progress_) return;
    progress_ = line;
    update(noticeRect());
}

void HistoryExportNotice::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QRect notice = noticeRect();
    const QSize button = cancel_->sizeHint();
    // Leaves 20 pixels under the button. The painted column grows down from the notice's top, so a
    // taller text or button has to fit within noticeHeight.
    cancel_->setGeometry(notice.center().x() - button.width() / 2, notice.bottom() - 20 - button.height(),
                         button.width(), button.height());
}

void HistoryExportNotice::setCornerRadius(double radius) {
    if (radius == cornerRadius_) return;
    cornerRadius_ = radius;
    // The radius shapes the dimming of the whole layer, so the notice's square alone wouldn't be
    // enough here.
    update();
}

void HistoryExportNotice::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath window;
    window.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    painter.fillPath(window, Theme::white(0.2));

    const QRectF notice = noticeRect();
    // The shadow: black at 35 %, 4 down, softened over 8.
    for (int step = 8; step > 0; --step) {
        // Eight translucent shapes, from the widest to the narrowest, pile up towards the box. The
        // weights (9 - step) / 4.5 run from 1 / 4.5 to 8 / 4.5 and add up to 8, so the eight
        // alphas add up to 0.35.
        QPainterPath shadow;
        shadow.addRoundedRect(notice.translated(0, 4).adjusted(-step, -step, step, step), 28 + step, 28 + step);
        painter.fillPath(shadow, QColor::fromRgbF(0, 0, 0, 0.35f / 8 * (9 - step) / 4.5f));
    }
    QPainterPath box;
    box.addRoundedRect(notice, 28, 28);
    painter.fillPath(box, QColor::fromRgbF(0, 0, 0, 0.9f));
    painter.strokePath(box, QPen(Theme::white(0.15), 0.5));

    // The indicator, the title and the progress as one column from the top, the button below it.
    const QFont font = Theme::font(14, Theme::Weight::semibold);
    const QFontMetricsF metrics(font);
    const QFont lineFont = Theme::font(12);
    const QFontMetricsF lineMetrics(lineFont);
    constexpr double indicator = 32;
    const double top = notice.top() + 22;
    // The inset of 3 keeps the 3.5-wide stroke, which reaches 1.75 beyond the ring's line, inside
    // the indicator's 32-pixel square.
    const QRectF ring(notice.center().x() - indicator / 2 + 3, top + 3, indicator - 6, indicator - 6);
    painter.setPen(QPen(Theme::white(0.2), 3.5));
    painter.drawEllipse(ring);
    painter.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
    // Qt takes sixteenths of a degree and counts them counter-clockwise, so the negated angle
    // turns the 100-degree arc clockwise.
    painter.drawArc(ring, -angle_ * 16, 100 * 16);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const double titleTop = top + indicator + 12;
    painter.drawText(QRectF(notice.left(), titleTop, notice.width(), metrics.height()), Qt::AlignCenter,
                     qt(localized("导出中…")));
    // Until the first progress arrives the line is left out, and the title keeps its place. A line
    // wider than the notice less 10 on each side ends in an ellipsis.
    if (!progress_.isEmpty()) {
        painter.setFont(lineFont);
        painter.setPen(Theme::white(0.75));
        const QRectF line(notice.left() + 10, titleTop + metrics.height() + 6, notice.width() - 20,
                          lineMetrics.height());
        painter.drawText(line, Qt::AlignCenter, lineMetrics.elidedText(progress_, Qt::ElideRight, line.width()));
    }
}

// The layer swallows clicks: nothing under it reacts while the export runs.
void HistoryExportNotice::mousePressEvent(QMouseEvent* event) { event->accept(); }
void HistoryExportNotice::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void HistoryExportNotice::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void HistoryExportNotice::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    turn_.start();
    // The one control the layer leaves: the keyboard and the screen reader land on it.
    cancel_->setFocus(Qt::OtherFocusReason);
}

void HistoryExportNotice::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    turn_.stop();
}

}  // namespace lumenvale
