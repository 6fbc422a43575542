#include "App/Settings/Views/Controls/SGroup.hpp"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

namespace {

// The card: a faint white fill and a 1 px border inside a rounded outline, holding the rows (the divided stack) with
// no spacing and nothing between them.
class GroupCard final : public QWidget {
public:
    explicit GroupCard(const std::vector<QWidget*>& content) {
        auto* stack = new QVBoxLayout(this);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        for (QWidget* row : content) stack->addWidget(row);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF outline(rect());
        QPainterPath shape;
        shape.addRoundedRect(outline, SGroup::cornerRadius, SGroup::cornerRadius);
        painter.fillPath(shape, Theme::white(0.03));
        // Stroked inside the outline: inset by half the line width.
        painter.setPen(QPen(Theme::line(), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(outline.adjusted(0.5, 0.5, -0.5, -0.5), SGroup::cornerRadius - 0.5,
                                SGroup::cornerRadius - 0.5);
    }
};

}  // namespace

SGroup::SGroup(const QString& title, const std::vector<QWidget*>& content, QWidget* parent)
    : QWidget(parent), card_(new GroupCard(content)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, bottomPadding);
    stack->setSpacing(0);
    if (!title.isEmpty()) {
        title_ = new QLabel(title);
        title_->setFont(Theme::font(titleSize, Theme::Weight::semibold));
        QPalette palette = title_->palette();
        palette.setColor(QPalette::WindowText, Theme::txSecondary());
        title_->setPalette(palette);
        title_->setContentsMargins(titleHorizontalPadding, 0, titleHorizontalPadding, titleGap);
        stack->addWidget(title_, 0, Qt::AlignLeft);
    }
    stack->addWidget(card_);
}

}  // namespace lumenvale
