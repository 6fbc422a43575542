#pragma once
#include <QAbstractButton>
#include <functional>
#include <string>

namespace lumenvale {

// One arrow of the period stepper: a symbol on a faint 24 × 24 rounded square, dimmed and inert when disabled.
class UsageStepperButton final : public QAbstractButton {
public:
    UsageStepperButton(std::string systemImage, std::function<void()> action, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {side, side}; }

    static constexpr int side = 24;
    static constexpr double cornerRadius = 6;
    static constexpr double symbolSize = 12;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string systemImage_;
};

}  // namespace lumenvale
