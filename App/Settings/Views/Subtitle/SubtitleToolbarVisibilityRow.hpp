#pragma once
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

class QLabel;
class QVBoxLayout;

namespace lumenvale {

class SwitchToggle;
class SymbolIconView;
class WrappingText;

// A row of the subtitle toolbar group: the button's symbol, its name and a switch for whether the subtitle window's
// toolbar shows it. Icon and name are dimmed while the button is hidden.
class SubtitleToolbarVisibilityRow final : public QWidget {
public:
    struct IsOn {
        std::function<bool()> get;
        std::function<void(bool)> set;
    };

    SubtitleToolbarVisibilityRow(std::string icon, const QString& label, IsOn isOn, QWidget* parent = nullptr);

    // Shows the option's value again, for a change made elsewhere.
    void refresh();
    // A warning under the name about what keeps the button from working here; empty hides it.
    void setNotice(const QString& text);
    // Null until a notice was first set.
    WrappingText* notice() const { return notice_; }

    QWidget* icon() const;
    QLabel* label() const { return label_; }
    SwitchToggle* toggle() const { return toggle_; }
    QColor iconColor() const;

    static constexpr int spacing = 12;
    static constexpr int iconFrame = 24;
    static constexpr int iconSize = 14;
    static constexpr int horizontalInset = 16;
    static constexpr int verticalInset = 8;
    static constexpr int minimumHeight = 50;

private:

    IsOn isOn_;
    SymbolIconView* icon_;
    QLabel* label_;
    SwitchToggle* toggle_;
    QVBoxLayout* text_;
    WrappingText* notice_ = nullptr;
};

}  // namespace lumenvale
