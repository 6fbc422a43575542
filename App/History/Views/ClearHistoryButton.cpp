/*
 * Draws a trash button whose look, width and tooltip follow from two values, count_ and hover_.
 * look() turns them into colours and padding, and both sizeHint() and paintEvent() ask it, so the
 * space requested matches what is drawn. A change of either value therefore calls updateGeometry()
 * as well as update(). A count below 1 means the whole history; from 1 on the number is shown
 * beside the symbol.
 */
#include "App/History/Views/ClearHistoryButton.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "App/Views/Icons/SymbolImages.hpp"
#include "App/Views/Look/Theme.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace {

constexpr double symbolSize = 13;
constexpr double spacing = 4;

QString filled(std::string_view format, int count) {
    QString text = QString::fromStdString(localized(format));
    // The number goes in after translation, so a translated text can place %lld where its grammar
    // needs it.
    text.replace(QStringLiteral("%lld"), QString::number(count));
    return text;
}

}  // namespace

ClearHistoryButton::ClearHistoryButton(int count, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), count_(count) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(toolTipText(count_));
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        // Calling an empty std::function would throw, so a button made without an action does
        // nothing on a click.
        if (action) action();
    });
}

void ClearHistoryButton::setCount(int count) {
    if (count == count_) return;
    count_ = count;
    setToolTip(toolTipText(count_));
    updateGeometry();
    update();
}

ClearHistoryButton::Look ClearHistoryButton::look(int count, bool hovered) {
    const QColor dangerFill = Theme::rgb(0xFF, 0x45, 0x3A, 0.14);
    // The count decides before the hover does: from 1 on, hovering changes nothing in the look.
    if (count >= 1) return {Theme::danger(), dangerFill, Theme::rgb(0xFF, 0x45, 0x3A, 0.25), 8};
    if (hovered) return {Theme::danger(), dangerFill, Qt::transparent, 6};
    return {Theme::txTertiary(), Qt::transparent, Qt::transparent, 6};
}

QString ClearHistoryButton::toolTipText(int count) {
    if (count < 1) return QString::fromStdString(localized("清空全部历史"));
    return filled("删除选中的 %lld 条录音", count);
}

QString ClearHistoryButton::countText() const { return filled("%lld", count_); }

// With a count of 0 the width is 13 + 2 * 6 = 25; from 1 on it is 13 + 2 * 8 + 4 = 33 plus the
// number's width, rounded up to a whole pixel.
QSize ClearHistoryButton::sizeHint() const {
    const Look current = look(count_, hover_);
    double width = symbolSize + 2 * current.horizontalPadding;
    if (count_ >= 1) {
        width += spacing + QFontMetricsF(Theme::font(12, Theme::Weight::semibold)).horizontalAdvance(countText());
    }
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(height));
}

void ClearHistoryButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look current = look(count_, hover_);
    const QRectF bounds = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(bounds, cornerRadius, cornerRadius);
    painter.fillPath(shape, current.fill);
    if (current.border.alpha() > 0) {
        QPainterPath inner;
        inner.addRoundedRect(bounds.adjusted(0.25, 0.25, -0.25, -0.25), cornerRadius - 0.25, cornerRadius - 0.25);
        painter.setPen(QPen(current.border, 0.5));
        painter.drawPath(inner);
    }
    double x = current.horizontalPadding;
    SymbolImages::draw(painter, "trash", QRectF(x, (height - symbolSize) / 2, symbolSize, symbolSize), current.label);
    if (count_ >= 1) {
        // The number starts at 8 + 13 + 4 = 25, the same parts sizeHint() adds up.
        x += symbolSize + spacing;
        painter.setFont(Theme::font(12, Theme::Weight::semibold));
        painter.setPen(current.label);
        painter.drawText(QRectF(x, 0, bounds.width() - x, height), Qt::AlignLeft | Qt::AlignVCenter, countText());
    }
}

void ClearHistoryButton::enterEvent(QEnterEvent* event) {
    hover_ = true;
    updateGeometry();
    update();
    QAbstractButton::enterEvent(event);
}

void ClearHistoryButton::leaveEvent(QEvent* event) {
    hover_ = false;
    updateGeometry();
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace lumenvale
