/*
 * Fades a layer with a turning spinner in and out over its parent. setPresented sets the target
 * and starts the fade; each step of the animation writes opacity_, which scales everything
 * paintEvent draws. The spin timer moves the spinner on its own and runs until a fade-out has
 * ended, when the widget is also hidden. Size and position are left to the owner.
 */
#include "App/Settings/Views/Usage/UsageLoadingOverlay.hpp"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <cmath>

#include "App/Views/Look/Theme.hpp"
#include "App/Views/Look/VisualEffectView.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace {
constexpr int usageOverlaySpokes = 8;
}

UsageLoadingOverlay::UsageLoadingOverlay(QWidget* parent)
    : QWidget(parent), fade_(new QVariantAnimation(this)), spin_(new QTimer(this)) {
    fade_->setDuration(fadeMilliseconds);
    fade_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        opacity_ = value.toDouble();
        update();
    });
    // The end of a fade-in also arrives here and must leave the layer up; presented_ tells the two
    // apart.
    connect(fade_, &QVariantAnimation::finished, this, [this] {
        if (presented_) return;
        spin_->stop();
        hide();
    });
    spin_->setInterval(80);
    connect(spin_, &QTimer::timeout, this, [this] {
        // Eight steps of 80 ms make one turn in 640 ms. The card alone is repainted, as nothing
        // outside it changes with a step.
        spinStep_ = (spinStep_ + 1) % usageOverlaySpokes;
        update(statusCardRect().toAlignedRect());
    });
    hide();
}

void UsageLoadingOverlay::setPresented(bool presented) {
    // A repeated call returns here, so it does not restart a fade that is under way.
    if (presented == presented_) return;
    presented_ = presented;
    fade_->stop();
    // Starting from the current opacity lets a fade be reversed halfway without a jump: hidden
    // again at 0.4, it runs from 0.4 to 0, still over the full duration.
    fade_->setStartValue(opacity_);
    fade_->setEndValue(presented ? 1.0 : 0.0);
    if (presented) {
        show();
        raise();
        spin_->start();
    }
    fade_->start();
}

// Measures with the font and text that paintEvent draws, so a change to either must be made in
// both. Size is rounded up and position to whole units to keep the edges sharp: content of 36 ×
// 40.5 gives a card of 68 × 65, at x 166 in a layer 400 wide.
QRectF UsageLoadingOverlay::statusCardRect() const {
    const QFont font = Theme::font(textSize, Theme::Weight::semibold);
    const QFontMetricsF metrics(font);
    const QString text = qt(localized("计算中"));
    const double contentWidth = std::max(spinnerSize, metrics.horizontalAdvance(text));
    const double contentHeight = spinnerSize + spinnerSpacing + metrics.height();
    const double width = std::ceil(contentWidth + 2 * cardHorizontalInset);
    const double height = std::ceil(contentHeight + 2 * cardVerticalInset);
    return {std::round((this->width() - width) / 2), std::round((this->height() - height) / 2), width, height};
}

void UsageLoadingOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity_);
    // Linux gives no blur of the views beneath: the window's translucent fill stands in for the material.
    QColor material = VisualEffectView::fillColor();
    material.setAlphaF(material.alphaF() * 0.45f);
    painter.fillRect(rect(), material);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.2f));

    const QRectF card = statusCardRect();
    QPainterPath cardShape;
    cardShape.addRoundedRect(card, cardRadius, cardRadius);
    painter.fillPath(cardShape, QColor::fromRgbF(0, 0, 0, 0.28f));
    painter.setPen(QPen(Theme::white(0.1), 1));
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), cardRadius - 0.5, cardRadius - 0.5);

    // The spinner: spokes fading behind the one in front.
    const QPointF centre(card.center().x(), card.top() + cardVerticalInset + spinnerSize / 2);
    for (int spoke = 0; spoke < usageOverlaySpokes; ++spoke) {
        // Steps since this spoke was in front; adding the count keeps the remainder from going
        // negative. At step 2, spoke 1 has age 1 and 0.89 of the colour's alpha, spoke 3 has age 7
        // and 0.23.
        const int age = (spinStep_ - spoke + usageOverlaySpokes) % usageOverlaySpokes;
        const double angle = spoke * 2 * M_PI / usageOverlaySpokes;
        // Angle 0 points up and, with y growing downwards, the spokes run clockwise: spoke 2
        // points right.
        const QPointF direction(std::sin(angle), -std::cos(angle));
        QColor color = Theme::txSecondary();
        color.setAlphaF(color.alphaF() * static_cast<float>(1.0 - age * 0.11));
        painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
        // From radius 4 to 7; the round cap adds half the pen's width, so the tip just reaches the
        // spinner's radius of 8.
        painter.drawLine(centre + direction * (spinnerSize * 0.25), centre + direction * (spinnerSize * 0.5 - 1));
    }

    const QFont font = Theme::font(textSize, Theme::Weight::semibold);
    painter.setFont(font);
    painter.setPen(Theme::txSecondary());
    const double textTop = card.top() + cardVerticalInset + spinnerSize + spinnerSpacing;
    painter.drawText(QRectF(card.left(), textTop, card.width(), QFontMetricsF(font).height()), Qt::AlignCenter,
                     qt(localized("计算中")));
}

// The layer takes the pointer: the controls beneath stay still while it is shown.
void UsageLoadingOverlay::mousePressEvent(QMouseEvent* event) { event->accept(); }
void UsageLoadingOverlay::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
// Qt passes an ignored wheel event on to the parent widget; accepting it ends it here.
void UsageLoadingOverlay::wheelEvent(QWheelEvent* event) { event->accept(); }

}  // namespace lumenvale
