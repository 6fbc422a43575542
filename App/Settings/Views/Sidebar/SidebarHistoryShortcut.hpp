#pragma once
#include <QAbstractButton>
#include <QWidget>
#include <functional>

namespace lumenvale {

// The fixed shortcut at the foot of the settings sidebar that brings up the history window. The pointer anywhere in
// its 12 × 8 px padding hovers it; clicks count only on the label.
class SidebarHistoryShortcut final : public QWidget {
public:
    explicit SidebarHistoryShortcut(std::function<void()> action, QWidget* parent = nullptr);

    bool isHovered() const { return hover_; }
    QAbstractButton* label() const;

    static constexpr int horizontalPadding = 12;
    static constexpr int verticalPadding = 8;
    static constexpr int minimumLabelHeight = 40;
    static constexpr double hoverFillOpacity = 0.05;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    class Label;

    bool hover_ = false;
    Label* label_;
};

}  // namespace lumenvale
