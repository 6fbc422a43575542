/*
 * Builds and paints one selectable card, whose frame eases between two looks while its other parts
 * switch at once. setSelected() is the way in for a change: it updates the miniature, the text
 * colours and the check mark, then starts an animation that moves shownSelection_ towards 0 or 1.
 * Each step repaints the card, and paintEvent() turns that number and the hover flag into fill,
 * border and border width. A click does not select the card by itself; whoever listens to clicked
 * has to call setSelected().
 */
#include "App/Settings/Views/Subtitle/SubtitleLayoutModeOption.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "App/Settings/ColorPicker/ColorPickerGeometry.hpp"

#include "App/Settings/Subtitle/SubtitleLayoutModeTexts.hpp"
#include "App/Settings/Views/Subtitle/SubtitleLayoutModePreview.hpp"
#include "App/Views/Icons/SymbolImages.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"

namespace lumenvale {

namespace SubtitleLayoutModeOptionParts {

// Returns a label without a parent; it gets its owner when the layout holding it is installed on
// the card.
QLabel* oneLineLabel(const QString& text, const QFont& font) {
    auto* label = new QLabel(text);
    label->setFont(font);
    label->setWordWrap(false);
    // However narrow the card, the text keeps one line and is cut at the card's edge.
    label->setMinimumWidth(0);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Lets the pointer through, so that clicks and hover on the text reach the card.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Inside a button a label would otherwise draw in the button-text role.
    label->setForegroundRole(QPalette::WindowText);
    return label;
}

// Changes only the WindowText role, the one oneLineLabel() makes the label draw with.
void setTextColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

}  // namespace SubtitleLayoutModeOptionParts

// shownSelection_ starts at its end value, so a card created as selected appears so without an
// animation.
SubtitleLayoutModeOption::SubtitleLayoutModeOption(SubtitleLayoutMode mode, bool isSelected, QWidget* parent)
    : QAbstractButton(parent),
      mode_(mode),
      isSelected_(isSelected),
      preview_(new SubtitleLayoutModePreview(mode, isSelected)),
      title_(SubtitleLayoutModeOptionParts::oneLineLabel(qt(settingsShortTitle(mode)),
                                                         Theme::font(12.5, Theme::Weight::semibold))),
      check_(new QLabel),
      detail_(SubtitleLayoutModeOptionParts::oneLineLabel(qt(settingsShortDetail(mode)), Theme::font(11))),
      shownSelection_(isSelected ? 1 : 0),
      selectionAnimation_(new QVariantAnimation(this)) {
    // The spring settles within this time; the animation's value is the time since the change.
    constexpr double settle = 0.4;
    // The value runs from 0 to 0.4 in 400 ms on the default linear curve, so it equals the elapsed
    // seconds: 0.1 after 100 ms. Another easing curve would distort the spring's time.
    selectionAnimation_->setStartValue(0.0);
    selectionAnimation_->setEndValue(settle);
    selectionAnimation_->setDuration(static_cast<int>(settle * 1000));
    connect(selectionAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& seconds) {
        const double target = isSelected_ ? 1 : 0;
        const double progress =
            ColorPickerGeometry::springProgress(seconds.toDouble(), springResponse, springDamping);
        // Moves by the spring's progress from where the frame stood at the change: from 0.6
        // towards 0, a progress of 0.5 gives 0.3.
        shownSelection_ = fromSelection_ + (target - fromSelection_) * progress;
        update();
    });
    connect(selectionAnimation_, &QVariantAnimation::finished, this, [this] {
        // The spring may still be a little off its target when time runs out, so the end value is
        // set exactly. A stop() midway does not emit finished and leaves the value where it was.
        shownSelection_ = isSelected_ ? 1 : 0;
        update();
    });
    setToolTip(qt(settingsSubtitle(mode)));
    Accessibility::name(this, qt(settingsShortTitle(mode)), qt(settingsSubtitle(mode)));
    setCursor(Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    preview_->setAttribute(Qt::WA_TransparentForMouseEvents);
    check_->setAttribute(Qt::WA_TransparentForMouseEvents);
    check_->setFixedSize(12, 12);
    check_->setPixmap(SymbolImages::icon("checkmark.circle.fill", Theme::accent(), 12).pixmap(12, 12));

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(5);
    titleRow->addWidget(title_, 1);
    titleRow->addWidget(check_);
    auto* textColumn = new QVBoxLayout;
    textColumn->setSpacing(2);
    textColumn->addLayout(titleRow);
    textColumn->addWidget(detail_);
    auto* content = new QVBoxLayout;
    content->setSpacing(9);
    content->addWidget(preview_);
    content->addLayout(textColumn);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(inset, inset, inset, inset);
    outer->setSpacing(0);
    // Equal stretches above and below keep the content centred when the card is higher than it
    // needs.
    outer->addStretch(1);
    outer->addLayout(content);
    outer->addStretch(1);
    setMinimumHeight(minimumHeight);
    // Has to come after the layouts are installed: they give check_ its parent, and showing a
    // label without a parent would open it as a window of its own.
    applyColors();
}

SubtitleLayoutModeOption::Look SubtitleLayoutModeOption::look(bool selected, bool hovered) {
    if (selected) {
        QColor fill = Theme::accent();
        fill.setAlphaF(0.1f);
        QColor border = Theme::accent();
        border.setAlphaF(0.7f);
        // Hover is left out on purpose of the lookup order: a selected card looks the same with or
        // without the pointer.
        return {fill, border, 1.2};
    }
    if (hovered) return {Theme::white(0.07), Theme::white(0.16), 0.6};
    return {Theme::white(0.035), Theme::white(0.08), 0.6};
}

// Blends each colour channel, alpha included, and the border width. Halfway and not hovered, the
// border is 0.6 + (1.2 - 0.6) × 0.5 = 0.9 px wide. Values at or beyond either end, as an
// overshooting spring can give, take the plain look, so no channel leaves its range.
SubtitleLayoutModeOption::Look SubtitleLayoutModeOption::look(double selected, bool hovered) {
    if (selected >= 1) return look(true, hovered);
    if (selected <= 0) return look(false, hovered);
    const Look from = look(false, hovered);
    const Look to = look(true, hovered);
    const auto mix = [selected](const QColor& a, const QColor& b) {
        const auto channel = [selected](float x, float y) { return static_cast<float>(x + (y - x) * selected); };
        return QColor::fromRgbF(channel(a.redF(), b.redF()), channel(a.greenF(), b.greenF()),
                                channel(a.blueF(), b.blueF()), channel(a.alphaF(), b.alphaF()));
    };
    return {mix(from.fill, to.fill), mix(from.border, to.border),
            from.borderWidth + (to.borderWidth - from.borderWidth) * selected};
}

void SubtitleLayoutModeOption::setSelected(bool selected) {
    if (selected == isSelected_) return;
    isSelected_ = selected;
    preview_->setSelected(selected);
    applyColors();
    QAccessible::State changed;
    // Names the state that changed, so it is true when the card is unchecked as well; the new
    // value is read from isSelected_, already set above.
    changed.checked = true;
    Accessibility::stateChanged(this, changed);
    selectionAnimation_->stop();
    if (isVisible()) {
        // Starting from the value drawn now lets a change in the middle of an animation turn round
        // without a jump. It must be stored before start(), as the steps compute from it.
        fromSelection_ = shownSelection_;
        selectionAnimation_->start();
    } else {
        // Nobody sees a hidden card move, so it takes its end value directly.
        shownSelection_ = selected ? 1 : 0;
    }
    update();
}

void SubtitleLayoutModeOption::applyColors() {
    using SubtitleLayoutModeOptionParts::setTextColor;
    setTextColor(title_, isSelected_ ? Theme::txPrimary() : Theme::txSecondary());
    setTextColor(detail_, isSelected_ ? Theme::txSecondary() : Theme::txTertiary());
    check_->setVisible(isSelected_);
}

QSize SubtitleLayoutModeOption::sizeHint() const {
    const QSize content = layout()->sizeHint();
    return {content.width(), std::max(content.height(), minimumHeight)};
}

QSize SubtitleLayoutModeOption::minimumSizeHint() const {
    // The width asks only for the two insets, 20 px, so cards can shrink below their text; the
    // height never goes under 92.
    return {2 * inset, std::max(layout()->minimumSize().height(), minimumHeight)};
}

void SubtitleLayoutModeOption::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look card = look(shownSelection_, hover_);
    const QRectF bounds = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(bounds, cornerRadius, cornerRadius);
    painter.fillPath(shape, card.fill);
    // A pen is centred on its path, so the outline moves in by half its width: 1.2 px gives an
    // inset of 0.6 and a radius of 7.4, and the stroke stays inside the card.
    const double half = card.borderWidth / 2;
    painter.setPen(QPen(card.border, card.borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(bounds.adjusted(half, half, -half, -half), cornerRadius - half, cornerRadius - half);
}

void SubtitleLayoutModeOption::enterEvent(QEnterEvent* event) {
    hover_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SubtitleLayoutModeOption::leaveEvent(QEvent* event) {
    hover_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace lumenvale
