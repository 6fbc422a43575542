#pragma once
#include <QAbstractButton>
#include <functional>
#include <string>
#include <variant>

#include "App/Look/LucideIconKind.hpp"

namespace lumenvale {

// One 26 × 24 icon button of the detail pane's title bar: a platform symbol or a line icon, an active look, and a
// disabled look drawn at 0.52 opacity. The help text is its tooltip.
class HistoryTitlebarIconButton final : public QAbstractButton {
public:
    using Icon = std::variant<std::string, LucideIconKind>;

    HistoryTitlebarIconButton(Icon icon, std::function<void()> action, QWidget* parent = nullptr);

    void setIcon(Icon icon);
    const Icon& icon() const { return icon_; }
    void setActive(bool active);
    bool isActive() const { return active_; }
    // Disabled buttons take no clicks.
    void setDisabledLook(bool disabled);
    void setHelpText(const QString& text) { setToolTip(text); }
    // WA_Hover repaints on enter and leave.
    bool isHovered() const { return underMouse(); }

    static QColor foreground(bool active, bool hovered, bool disabled);
    static QColor background(bool active, bool hovered, bool disabled);
    static double opacity(bool disabled) { return disabled ? 0.52 : 1.0; }

    static constexpr int frameWidth = 26;
    static constexpr int frameHeight = 24;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Icon icon_;
    bool active_ = false;
};

}  // namespace lumenvale
