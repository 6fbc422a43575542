#pragma once
#include <QAbstractButton>

namespace lumenvale {

// A small on/off switch tinted with the accent; a click flips it (checked = on).
class SwitchToggle final : public QAbstractButton {
public:
    explicit SwitchToggle(bool isOn, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {trackWidth, trackHeight}; }

    static constexpr int trackWidth = 32;
    static constexpr int trackHeight = 18;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace lumenvale
