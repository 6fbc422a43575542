#pragma once
#include <QToolButton>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "App/Subtitle/ToolbarMenuIcon.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Events/Subscription.hpp"

class QMenu;

namespace lumenvale {

class ToolbarTooltipSource;

// A borderless pull-down of the subtitle toolbar, 24 high: an optional small icon and a short text, a faint
// background while hovered, the menu opening at the press with no indicator. Its help text shows as an instant
// tooltip while hovered, but not while any menu of the application is open (the menu-tracking notifications).
class ToolbarMenuButton final : public QToolButton {
public:
    ToolbarMenuButton(NotificationCenter& notifications, QWidget* parent = nullptr);
    ~ToolbarMenuButton() override;

    // The menu is filled by `content` now, after it has been emptied.
    void configure(std::optional<ToolbarMenuIcon> icon, std::string text, std::optional<double> width, bool disabled,
                std::optional<std::string> helpText, const std::function<void(QMenu&)>& content);
    void setOpacity(double opacity);

    QMenu* dropDown() const { return menu_; }
    const std::string& text() const { return text_; }
    const std::optional<ToolbarMenuIcon>& menuIcon() const { return icon_; }
    bool isDisabled() const { return disabled_; }
    double opacity() const { return opacity_; }
    bool isHovered() const { return hover_ && !disabled_; }
    bool isMenuOpen() const { return isMenuOpen_; }

    static constexpr int fixedHeight = 24;
    static constexpr double horizontalPadding = 8;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void publishTooltip();
    // Hover from where the pointer is now: an open menu holds the pointer, so no leave arrives when it closes
    // away from the button.
    void refreshHover();
    double spacing() const;

    QMenu* menu_;
    ToolbarTooltipSource* tooltip_;
    std::optional<ToolbarMenuIcon> icon_;
    std::string text_;
    std::optional<double> width_;
    bool disabled_ = false;
    std::optional<std::string> helpText_;
    double opacity_ = 1;
    bool hover_ = false;
    bool isMenuOpen_ = false;
    std::vector<Subscription> subscriptions_;
};

}  // namespace lumenvale
