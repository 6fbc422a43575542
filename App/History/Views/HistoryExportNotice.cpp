#include "App/History/Views/HistoryExportNotice.hpp"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

HistoryExportNotice::HistoryExportNotice(QWidget* parent) : QWidget(parent) {
    turn_.setInterval(50);
    connect(&turn_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 30) % 360;
        update(noticeRect());
    });
}

QRect HistoryExportNotice::noticeRect() const {
    return {(width() - noticeSide) / 2, (height() - noticeSide) / 2, noticeSide, noticeSide};
}

void HistoryExportNotice::setCornerRadius(double radius) {
    if (radius == cornerRadius_) return;
    cornerRadius_ = radius;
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
        QPainterPath shadow;
        shadow.addRoundedRect(notice.translated(0, 4).adjusted(-step, -step, step, step), 28 + step, 28 + step);
        painter.fillPath(shadow, QColor::fromRgbF(0, 0, 0, 0.35f / 8 * (9 - step) / 4.5f));
    }
    QPainterPath box;
    box.addRoundedRect(notice, 28, 28);
    painter.fillPath(box, QColor::fromRgbF(0, 0, 0, 0.9f));
    painter.strokePath(box, QPen(Theme::white(0.15), 0.5));

    // The indicator and the text as one centred column with 14 between them.
    const QFont font = Theme::font(14, Theme::Weight::semibold);
    const QFontMetricsF metrics(font);
    constexpr double indicator = 32;
    const double column = indicator + 14 + metrics.height();
    const double top = notice.top() + (notice.height() - column) / 2;
    const QRectF ring(notice.center().x() - indicator / 2 + 3, top + 3, indicator - 6, indicator - 6);
    painter.setPen(QPen(Theme::white(0.2), 3.5));
    painter.drawEllipse(ring);
    painter.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(ring, -angle_ * 16, 100 * 16);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(notice.left(), top + indicator + 14, notice.width(), metrics.height()), Qt::AlignCenter,
                     qt(localized("导出中…")));
}

// The layer swallows clicks: nothing under it reacts while the export runs.
void HistoryExportNotice::mousePressEvent(QMouseEvent* event) { event->accept(); }
void HistoryExportNotice::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void HistoryExportNotice::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void HistoryExportNotice::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    turn_.start();
}

void HistoryExportNotice::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    turn_.stop();
}

}  // namespace lumenvale
