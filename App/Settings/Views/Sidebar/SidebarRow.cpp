/*
 * Shows one section as a clickable tab with its tile, name and selection frame. The row holds the
 * section and the active and hover flags; the inner label reads them by reference for painting and
 * for its accessible state, so the row repaints the label whenever a flag changes. A click only
 * runs the action: the row does not select itself, and its look changes when setActive() is
 * called.
 */
#include "App/Settings/Views/Sidebar/SidebarRow.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "App/Settings/Views/Sidebar/SettingsSectionGlyph.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Views/Icons/GlyphSquare.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"

namespace lumenvale {

// Read out as a tab of the sidebar, selected while its pane is shown.
class SidebarRow::Label final : public QAbstractButton, public AccessibleControl {
public:
    explicit Label(SidebarRow& row) : row_(row) {
        glyph_ = new SettingsSectionGlyph(row.section_, glyphSize, this);
        Accessibility::name(this, qt(row.section_.label));
        setMinimumHeight(minimumLabelHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::ArrowCursor);
    }

    QSize sizeHint() const override {
        // The tile's own side counts, not the room its widget keeps for the shadow.
        const int tile = static_cast<int>(glyphSize);
        // The tile needs 26 + 2 × 8 = 42 px, which wins over the minimum of 40. The width leaves
        // out the text, since the label expands to what the row offers.
        return {innerHorizontalPadding * 2 + tile, std::max(minimumLabelHeight, tile + 2 * innerVerticalPadding)};
    }

    QAccessible::Role accessibleRole() const override { return QAccessible::PageTab; }
    void addAccessibleStates(QAccessible::State& state) const override {
        state.selectable = true;
        state.selected = row_.active_;
    }
    bool hasAccessiblePress() const override { return true; }
    // Goes through click(), so a press from a screen reader runs the same action as the mouse.
    void accessiblePress() override { click(); }

protected:
    void resizeEvent(QResizeEvent*) override {
        // The tile sits a margin inside its widget, which keeps room for the shadow.
        const int margin = static_cast<int>(GlyphSquare::margin);
        // In a label 42 px high the tile's top belongs at (42 - 26) / 2 = 8; taking off the margin
        // places the tile there rather than its widget's corner.
        glyph_->move(innerHorizontalPadding - margin, (height() - static_cast<int>(glyphSize)) / 2 - margin);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Look look = SidebarRow::look(row_.active_, row_.hover_);
        const QRectF frame(rect());
        if (look.fillOpacity > 0) {
            QPainterPath shape;
            shape.addRoundedRect(frame, cornerRadius, cornerRadius);
            painter.fillPath(shape, Theme::white(look.fillOpacity));
        }
        if (look.borderOpacity > 0) {
            QPainterPath edge;
            // Half of the 0.5 px pen is 0.25, so this inset keeps the whole stroke inside the
            // label.
            edge.addRoundedRect(frame.adjusted(0.25, 0.25, -0.25, -0.25), cornerRadius - 0.25, cornerRadius - 0.25);
            painter.strokePath(edge, QPen(Theme::white(look.borderOpacity), 0.5));
        }
        painter.setFont(Theme::font(textSize, look.semibold ? Theme::Weight::semibold : Theme::Weight::regular));
        painter.setPen(row_.active_ ? QColor(Qt::white) : Theme::txPrimary());
        const double textLeft = innerHorizontalPadding + glyphSize + spacing;
        painter.drawText(QRectF(textLeft, 0, frame.width() - textLeft - innerHorizontalPadding, frame.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, qt(row_.section_.label));
    }

private:
    SidebarRow& row_;
    SettingsSectionGlyph* glyph_;
};

// The label's constructor reads section_, so section_ must stay declared before label_ in the
// class.
SidebarRow::SidebarRow(const SettingsSection& section, bool active, std::function<void()> action, QWidget* parent)
    : QWidget(parent), section_(section), active_(active), label_(new Label(*this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(outerMargin, 0, outerMargin, 0);
    layout->addWidget(label_);
    QObject::connect(label_, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
    takeTabWhenActive();
}

// The sections are one Tab stop, the open one's, as the tabs of a tab bar: the arrows move among them.
void SidebarRow::takeTabWhenActive() { label_->setFocusPolicy(active_ ? Qt::StrongFocus : Qt::ClickFocus); }

SidebarRow::Look SidebarRow::look(bool active, bool hover) {
    if (active) return {0.08, 0.06, true};
    if (hover) return {0.038, 0, false};
    return {};
}

void SidebarRow::setActive(bool active) {
    // Without this return, setting the same value again would announce a change that did not
    // happen.
    if (active_ == active) return;
    active_ = active;
    takeTabWhenActive();
    label_->update();
    QAccessible::State changed;
    // Marks which state changed, not its new value, so it is true on deselection too. The value
    // itself comes from active_ through addAccessibleStates(), which is why active_ is set first.
    changed.selected = true;
    Accessibility::stateChanged(label_, changed);
}

void SidebarRow::enterEvent(QEnterEvent*) {
    hover_ = true;
    label_->update();
}

void SidebarRow::leaveEvent(QEvent*) {
    hover_ = false;
    label_->update();
}

QAbstractButton* SidebarRow::label() const { return label_; }

}  // namespace lumenvale
