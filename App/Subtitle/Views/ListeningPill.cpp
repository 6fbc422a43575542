/*
 * A fixed-size button that shows and announces whether recording is idle, running or being
 * finished. setState stores the flags and the duration and asks for a repaint; paintEvent then
 * takes colours from look and words from labelText, shrinking and finally eliding a text that is
 * too wide. The spoken name is worded separately from the drawn label, so a new state has to be
 * added to both. Clicks run the action given at construction, except while a stop is in progress.
 */
#include "App/Subtitle/Views/ListeningPill.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Views/Look/Theme.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace {

constexpr double listeningPillShrinkFloor = 0.9;

QColor listeningPillRed(double opacity) {
    return QColor::fromRgbF(1.0f, 46.0f / 255.0f, 46.0f / 255.0f, static_cast<float>(opacity));
}

QColor listeningPillWithOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

}  // namespace

ListeningPill::ListeningPill(double pillWidth, double pillHeight, double pillCornerRadius,
                             std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent),
      pillWidth_(pillWidth),
      pillHeight_(pillHeight),
      pillCornerRadius_(pillCornerRadius),
      action_(std::move(action)) {
    // Relies on pillWidth_ and pillHeight_ being set by the initialiser list. Fractions round up,
    // so a width of 120.5 makes a 121 px widget, while painting still uses 120.5.
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::ArrowCursor);
    // Reachable with the Tab key, but a mouse click does not move the focus here.
    setFocusPolicy(Qt::TabFocus);
    QObject::connect(this, &QAbstractButton::clicked, this, [this] {
        // The flag is read at the moment of the press: a stop that began since the last render ignores it too.
        if (!isStopping_ && action_) action_();
    });
}

QSize ListeningPill::sizeHint() const {
    return QSize(static_cast<int>(std::ceil(pillWidth_)), static_cast<int>(std::ceil(pillHeight_)));
}

void ListeningPill::setState(bool isListening, bool isStopping, std::optional<std::string> durationText) {
    if (isListening == isListening_ && isStopping == isStopping_ && durationText == durationText_) return;
    // Kept because the members are overwritten next and the old name is still needed for the
    // comparison below.
    const bool wasListening = isListening_;
    const bool wasStopping = isStopping_;
    isListening_ = isListening;
    isStopping_ = isStopping;
    durationText_ = std::move(durationText);
    // Not disabled while stopping, so that the keyboard focus stays on it and hears "开始录音" when the stop is done:
    // presses are ignored meanwhile, and a reader hears it as unavailable.
    if (isStopping_) hover_ = false;
    // Both names are built without the duration, so a recording time that moves on repaints the
    // pill but does not announce a new name at each step.
    if (spokenName(isListening, isStopping, std::nullopt) != spokenName(wasListening, wasStopping, std::nullopt))
        Accessibility::nameChanged(this);
    update();
}

QString ListeningPill::labelText(bool isListening, bool isStopping, const std::optional<std::string>& durationText) {
    // The duration replaces the label only while listening; in the other states a duration that
    // was passed in is ignored.
    if (isListening && durationText) return QString::fromStdString(*durationText);
    if (isListening) return QString::fromStdString(localized("接收中"));
    if (isStopping) return QString::fromStdString(localized("收尾保存"));
    return QString::fromStdString(localized("点击开始"));
}

// Stopping is tested first here, while labelText and look test listening first. With both flags
// set, the name is the stopping one and the pill is drawn as listening.
QString ListeningPill::spokenName(bool isListening, bool isStopping, const std::optional<std::string>& durationText) {
    if (isStopping) return QString::fromStdString(localized("收尾保存"));
    if (!isListening) return QString::fromStdString(localized("开始录音"));
    const QString stop = QString::fromStdString(localized("停止录音"));
    if (!durationText) return stop;
    return stop + QString::fromStdString(localized("，已录 ")) + QString::fromStdString(*durationText);
}

// Hover matters only in the idle state, where it raises the white fill from 0.06 to 0.09 and the
// border from 0.10 to 0.18.
ListeningPill::Look ListeningPill::look(bool isListening, bool isStopping, bool hover) {
    if (isListening) return {listeningPillRed(1), Qt::transparent, listeningPillRed(0.7), 0.75, 15.5};
    if (isStopping) {
        const QColor success = Theme::success();
        return {success, listeningPillWithOpacity(success, 0.13), listeningPillWithOpacity(success, 0.35), 0.5, 14};
    }
    if (hover) return {Qt::white, Theme::white(0.09), Theme::white(0.18), 0.5, 14};
    return {Qt::white, Theme::white(0.06), Theme::white(0.10), 0.5, 14};
}

// Scales the font by how far the text overflows, down to nine tenths at the least. At size 14 and
// width 100, a text 105 px wide gets about 13.3; one 140 px wide would need 10 but gets 12.6 and
// is still too wide, which paintEvent settles by eliding. The test for zero also keeps an empty
// text out of the division.
double ListeningPill::fittedFontSize(const QString& text, double size, double width) {
    const double natural = QFontMetricsF(Theme::font(size, Theme::Weight::bold)).horizontalAdvance(text);
    if (natural <= width || natural <= 0) return size;
    return size * std::max(listeningPillShrinkFloor, width / natural);
}

void ListeningPill::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    setHover(true);
}

void ListeningPill::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    setHover(false);
}

// setState clears hover_ too when a stop is in progress, so the hover look returns only with the
// next enterEvent after the stop is done.
void ListeningPill::setHover(bool hover) {
    // While a stop is finished the pill keeps its look whatever the pointer does.
    hover_ = isStopping_ ? false : hover;
    update();
}

void ListeningPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Look style = look(isListening_, isStopping_, hover_);
    const QRectF frame(0, 0, pillWidth_, pillHeight_);
    QPainterPath shape;
    shape.addRoundedRect(frame, pillCornerRadius_, pillCornerRadius_);
    painter.fillPath(shape, style.fill);

    const QString text = labelText();
    const double size = fittedFontSize(text, style.fontSize, pillWidth_);
    const QFont font = Theme::font(size, Theme::Weight::bold);
    painter.setFont(font);
    painter.setPen(style.text);
    // Measured with the font already shrunk, so the ellipsis appears only when the smallest
    // allowed size does not fit.
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, pillWidth_);
    painter.drawText(frame, Qt::AlignCenter, shown);

    // An inner stroke: inset by half the line so the border never grows the pill.
    const double inset = style.borderWidth / 2;
    QPainterPath border;
    // The radius shrinks by the same inset, which keeps the border parallel to the fill's edge
    // around the corners.
    border.addRoundedRect(frame.adjusted(inset, inset, -inset, -inset), pillCornerRadius_ - inset,
                          pillCornerRadius_ - inset);
    painter.setPen(QPen(style.border, style.borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(border);
}

}  // namespace lumenvale
