/*
 * Shows a turning arc with a caption below it while the widget is visible. An endless animation
 * writes angle_ and asks for a repaint, which paintEvent turns into the arc. Painting and label
 * placement both start from spinnerRect(), so the two stay aligned.
 */
#include "App/History/Views/HistoryLoading.hpp"

#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>

#include "App/Views/QtString.hpp"
#include "App/Views/Theme.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace {

constexpr int historyLoadingGap = 12;

}  // namespace

HistoryLoading::HistoryLoading(QWidget* parent)
    : QWidget(parent), label_(new QLabel(this)), turn_(new QVariantAnimation(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    label_->setTextFormat(Qt::PlainText);
    label_->setText(qt(localized("正在载入录音…")));
    label_->setFont(Theme::font(13, Theme::Weight::medium));
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, Theme::txSecondary());
    label_->setPalette(palette);
    label_->setAlignment(Qt::AlignCenter);
    turn_->setStartValue(0.0);
    turn_->setEndValue(360.0);
    turn_->setDuration(900);
    // Minus one repeats without end, so hideEvent has to stop it. As 360 degrees looks the same as
    // 0, the restart every 900 ms doesn't show.
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        angle_ = value.toDouble();
        update(spinnerRect().adjusted(-2, -2, 2, 2));
    });
}

QString HistoryLoading::text() const { return label_->text(); }

QRect HistoryLoading::spinnerRect() const {
    // The arc, the gap and the label are centred as one block: with a label 16 high in a widget
    // 300 high, the block is 50 and the arc starts at 125.
    const int block = spinnerSide + historyLoadingGap + label_->sizeHint().height();
    return {(width() - spinnerSide) / 2, (height() - block) / 2, spinnerSide, spinnerSide};
}

void HistoryLoading::resizeEvent(QResizeEvent*) {
    const QRect spinner = spinnerRect();
    const int labelHeight = label_->sizeHint().height();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. In the same example the
    // label starts at 125 + 22 + 12 = 159.
    label_->setGeometry(0, spinner.bottom() + 1 + historyLoadingGap, width(), labelHeight);
}

void HistoryLoading::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    turn_->start();
}

void HistoryLoading::hideEvent(QHideEvent* event) {
    turn_->stop();
    QWidget::hideEvent(event);
}

void HistoryLoading::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the pen's width of 3 on each side keeps the stroke inside the spinner's square.
    const QRectF circle = QRectF(spinnerRect()).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Theme::white(0.08), 3));
    painter.drawEllipse(circle);
    QPen arc(Theme::accent(), 3);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    // A quarter of the ring, turning clockwise (Qt counts sixteenths of a degree, counter-clockwise).
    painter.drawArc(circle, static_cast<int>(-angle_ * 16), 90 * 16);
}

}  // namespace lumenvale
