#pragma once
#include <QAbstractButton>

#include "App/Preferences/SubtitleLayoutMode.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"

class QLabel;
class QVariantAnimation;

namespace lumenvale {

class SubtitleLayoutModePreview;

// One card of the layout-mode picker: the miniature, the short name with a check mark when chosen, and the short
// description. Hovering an unchosen card brightens it at once. A screen reader meets it as a radio button named by
// its short name, checked when chosen, described by its explanation.
class SubtitleLayoutModeOption final : public QAbstractButton, public AccessibleControl {
public:
    SubtitleLayoutModeOption(SubtitleLayoutMode mode, bool isSelected, QWidget* parent = nullptr);

    SubtitleLayoutMode mode() const { return mode_; }
    bool isSelected() const { return isSelected_; }
    void setSelected(bool selected);
    bool isHovered() const { return hover_; }

    SubtitleLayoutModePreview* preview() const { return preview_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* detailLabel() const { return detail_; }
    QLabel* checkMark() const { return check_; }

    struct Look {
        QColor fill;
        QColor border;
        double borderWidth;
    };
    static Look look(bool selected, bool hovered);
    // The card's frame `selected` of the way from its unselected look (0) to its selected one (1).
    static Look look(double selected, bool hovered);
    // The frame drawn now: a change of selection on screen springs there (response 0.24 s, damping 0.86).
    double shownSelection() const { return shownSelection_; }

    static constexpr double springResponse = 0.24;
    static constexpr double springDamping = 0.86;

    static constexpr int inset = 10;
    static constexpr int minimumHeight = 92;
    static constexpr double cornerRadius = 8;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::RadioButton; }
    void addAccessibleStates(QAccessible::State& state) const override {
        state.checkable = true;
        state.checked = isSelected_;
    }
    bool hasAccessiblePress() const override { return true; }
    void accessiblePress() override { click(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void applyColors();

    SubtitleLayoutMode mode_;
    bool isSelected_;
    bool hover_ = false;
    SubtitleLayoutModePreview* preview_;
    QLabel* title_;
    QLabel* check_;
    QLabel* detail_;
    double shownSelection_;
    double fromSelection_ = 0;
    QVariantAnimation* selectionAnimation_;
};

}  // namespace lumenvale
