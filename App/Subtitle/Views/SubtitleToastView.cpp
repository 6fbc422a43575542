/*
 * Shows a toast whose fade and scale both come from one number, progress_, driven by a single
 * animation. present() stores the content, fits the size and starts the animation towards 1 or 0;
 * each step repaints, and the widget is hidden only when a fade-out has run to its end.
 */
#include "App/Subtitle/Views/SubtitleToastView.hpp"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>

#include "App/Subtitle/SubtitleToastState.hpp"
#include "App/Views/Icons/SymbolImages.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"

namespace lumenvale {

SubtitleToastView::SubtitleToastView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.35f));
    setGraphicsEffect(shadow);
    connect(&transition_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toDouble();
        update();
    });
    // Both directions end here, so presented_ tells a finished fade-out from a finished entrance.
    connect(&transition_, &QVariantAnimation::finished, this, [this] {
        if (!presented_) hide();
    });
    hide();
}

// The content is stored even when shown is false, so the fade-out paints whatever is passed with
// that call.
void SubtitleToastView::present(bool shown, const std::string& icon, const std::optional<std::string>& message) {
    icon_ = icon;
    message_ = message;
    const SubtitleToastState::Size size = SubtitleToastState::size(message);
    setFixedSize(static_cast<int>(size.width), static_cast<int>(size.height));
    // The same state again swaps the content without restarting a running transition.
    if (shown == presented_) {
        update();
        return;
    }
    presented_ = shown;
    if (shown) {
        show();
        raise();
        animateTo(1, 260, QEasingCurve::OutBack);
    } else {
        animateTo(0, 200, QEasingCurve::OutCubic);
    }
}

// Moving to the full duration delivers the end value and finishes the animation, so a toast that
// is leaving is hidden as well.
void SubtitleToastView::settle() {
    if (transition_.state() == QAbstractAnimation::Running) transition_.setCurrentTime(transition_.duration());
}

// Starts from the current progress, so a reversal does not jump: a toast dismissed at 0.6 goes
// from 0.6 to 0.
void SubtitleToastView::animateTo(double target, int milliseconds, QEasingCurve curve) {
    transition_.stop();
    transition_.setStartValue(progress_);
    transition_.setEndValue(target);
    transition_.setDuration(milliseconds);
    transition_.setEasingCurve(curve);
    transition_.start();
}

void SubtitleToastView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // OutBack overshoots 1 on the way in. The scale follows it, so 1.1 gives 0.88 + 0.132 = 1.012,
    // while the opacity is held within 0 to 1.
    painter.setOpacity(std::clamp(progress_, 0.0, 1.0));
    const QPointF center = QRectF(rect()).center();
    const double scale = 0.88 + 0.12 * progress_;
    // Moving the centre to the origin and back makes the box scale around its middle instead of
    // its top-left corner.
    painter.translate(center);
    painter.scale(scale, scale);
    painter.translate(-center);

    const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath shape;
    shape.addRoundedRect(box, 32, 32);
    painter.fillPath(shape, QColor::fromRgbF(0, 0, 0, 0.9f));
    painter.setPen(QPen(Theme::white(0.15), 0.5));
    painter.drawPath(shape);

    const QColor white = Qt::white;
    // No message gives the large centred symbol; an empty message still takes the layout below,
    // with a text height of 0.
    if (!message_) {
        const double side = 60;
        SymbolImages::draw(painter, icon_, QRectF(center.x() - side / 2, center.y() - side / 2, side, side), white);
        return;
    }
    const double iconSide = 38;
    const QFont font = Theme::font(14, Theme::Weight::semibold);
    const QFontMetricsF metrics(font);
    const double textWidth = width() - 36;
    const QRectF textBounds = metrics.boundingRect(QRectF(0, 0, textWidth, metrics.lineSpacing() * 2),
                                                   Qt::AlignHCenter | Qt::TextWordWrap, qt(*message_));
    // Wrapped text can measure taller than the rectangle it was given, so the height is capped at
    // two lines.
    const double textHeight = message_->empty() ? 0 : std::min(textBounds.height(), metrics.lineSpacing() * 2);
    const double stackHeight = iconSide + 12 + textHeight;
    // Symbol, gap and text are centred as one block: with 40 of text the stack is 38 + 12 + 40 =
    // 90, and a toast 150 high starts it at 30.
    const double top = (height() - stackHeight) / 2;
    SymbolImages::draw(painter, icon_, QRectF(center.x() - iconSide / 2, top, iconSide, iconSide), white);
    painter.setFont(font);
    painter.setPen(white);
    painter.drawText(QRectF(18, top + iconSide + 12, textWidth, textHeight),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, qt(*message_));
}

}  // namespace lumenvale
