/*
 * Draws the shortcut at the foot of the sidebar and runs its action on a click. The outer widget
 * keeps the hover flag, while the inner label, a real button, paints and takes the clicks. The
 * label reads the flag through a reference to its owner, so a change of hover must be followed by
 * a repaint of the label, not just of the outer widget.
 */
#include "App/Settings/Views/Sidebar/SidebarHistoryShortcut.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Views/Icons/SymbolImages.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

class SidebarHistoryShortcut::Label final : public QAbstractButton {
public:
    explicit Label(SidebarHistoryShortcut& shortcut) : shortcut_(shortcut), title_(qt(localized("历史记录"))) {
        setMinimumHeight(minimumLabelHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        Accessibility::name(this, title_);
    }

    // 176 is the 200 px sidebar less the 12 px padding on both sides; the expanding policy lets
    // the layout give another width.
    QSize sizeHint() const override { return {176, minimumLabelHeight}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame(rect());
        if (shortcut_.hover_) {
            QPainterPath shape;
            shape.addRoundedRect(frame, 9, 9);
            painter.fillPath(shape, Theme::white(hoverFillOpacity));
        }
        constexpr double padding = 12;
        constexpr double circle = 22;
        constexpr double spacing = 12;
        const double midY = frame.height() / 2;
        const QRectF disc(padding, midY - circle / 2, circle, circle);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::white(0.12));
        painter.drawEllipse(disc);
        SymbolImages::draw(painter, "clock.arrow.circlepath",
                           QRectF(disc.center() - QPointF(5.5, 5.5), QSizeF(11, 11)), Qt::white);

        constexpr double arrow = 13.5;
        const QRectF arrowFrame(frame.width() - padding - arrow, midY - arrow / 2, arrow, arrow);
        SymbolImages::draw(painter, "arrow.up.right.square", arrowFrame, Qt::white);

        painter.setFont(Theme::font(14.5));
        painter.setPen(Theme::txPrimary());
        // 12 + 22 + 12 puts the text at 46 px. In a 176 px label the arrow starts at 150.5, which
        // leaves the title 92.5 px; a longer one is cut there.
        const double textLeft = padding + circle + spacing;
        painter.drawText(QRectF(textLeft, 0, arrowFrame.left() - spacing - textLeft, frame.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, title_);
    }

private:
    SidebarHistoryShortcut& shortcut_;
    QString title_;
};

SidebarHistoryShortcut::SidebarHistoryShortcut(std::function<void()> action, QWidget* parent)
    : QWidget(parent), label_(new Label(*this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    layout->addWidget(label_);
    // An empty action is allowed: the click then does nothing.
    QObject::connect(label_, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

void SidebarHistoryShortcut::enterEvent(QEnterEvent*) {
    hover_ = true;
    label_->update();
}

void SidebarHistoryShortcut::leaveEvent(QEvent*) {
    hover_ = false;
    label_->update();
}

// Defined here because the conversion to QAbstractButton needs the complete Label, which the
// header only declares.
QAbstractButton* SidebarHistoryShortcut::label() const { return label_; }

}  // namespace lumenvale
