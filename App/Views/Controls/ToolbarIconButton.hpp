/*
 * Declares an icon button whose look depends on an active flag held by its owner and a hover flag
 * it tracks itself.
 */
#pragma once
#include <QAbstractButton>
#include <functional>
#include <string>
#include <variant>

#include "App/Look/LucideIconKind.hpp"

namespace lumenvale {

// A 26 × 22 icon button for title bands and tool strips, with a pressed-in look while `active`.
class ToolbarIconButton final : public QAbstractButton {
public:
    // `size` is the side of the icon's square; the button's own frame stays the same.
    ToolbarIconButton(std::string systemImage, bool active, double size, std::function<void()> action,
                      QWidget* parent = nullptr);
    ToolbarIconButton(LucideIconKind icon, bool active, double size, std::function<void()> action,
                      QWidget* parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return active_; }
    bool isHovered() const { return hover_; }

    // Static and free of widget state, so the colour choice can be queried without a button.
    static QColor background(bool active, bool hovered);
    static QColor foreground(bool active, bool hovered);
    static constexpr int frameWidth = 26;
    static constexpr int frameHeight = 22;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The unused int gives this overload its own parameter count. Without it, a five-argument call
    // with a string literal would be ambiguous, as the literal converts to both std::string and
    // the variant.
    ToolbarIconButton(std::variant<std::string, LucideIconKind> icon, bool active, double size,
                      std::function<void()> action, QWidget* parent, int);

    std::variant<std::string, LucideIconKind> icon_;
    bool active_;
    double size_;
    bool hover_ = false;
};

}  // namespace lumenvale
