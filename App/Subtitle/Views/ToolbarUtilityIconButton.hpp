#pragma once
#include <QAbstractButton>
#include <QColor>
#include <functional>
#include <string>
#include <variant>

#include "App/Look/LucideIconKind.hpp"

namespace lumenvale {

class ToolbarTooltipSource;

// The subtitle toolbar's 28 × 24 icon button, white on the dark band: a system symbol or a line icon, a selected
// look while `active`, and its help text as an instant tooltip while hovered and enabled.
class ToolbarUtilityIconButton final : public QAbstractButton {
public:
    using Icon = std::variant<std::string, LucideIconKind>;

    ToolbarUtilityIconButton(Icon icon, std::string helpText, bool disabled, bool active, double offsetX,
                             std::function<void()> action, QWidget* parent = nullptr);

    void configure(Icon icon, std::string helpText, bool disabled, bool active, double offsetX,
                std::function<void()> action);

    const Icon& icon() const { return icon_; }
    const std::string& helpText() const { return helpText_; }
    bool isDisabled() const { return disabled_; }
    bool isActive() const { return active_; }
    bool isHovered() const { return hover_; }

    static QColor iconColor(bool disabled, bool active, bool hovered);
    static QColor background(bool disabled, bool active, bool hovered);
    static constexpr int frameWidth = 28;
    static constexpr int frameHeight = 24;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void publishTooltip();

    Icon icon_;
    std::string helpText_;
    bool disabled_ = false;
    bool active_ = false;
    double offsetX_ = 0;
    std::function<void()> action_;
    bool hover_ = false;
    ToolbarTooltipSource* tooltip_;
};

}  // namespace lumenvale
