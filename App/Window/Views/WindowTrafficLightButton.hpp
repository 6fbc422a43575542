#pragma once
#include <QAbstractButton>

namespace lumenvale {

// One of the three window buttons, painted as a 12-point disc in its kind's colour; grey when disabled.
class WindowTrafficLightButton final : public QAbstractButton {
    Q_OBJECT

public:
    enum class Kind { close, minimise, zoom };

    WindowTrafficLightButton(Kind kind, QWidget* parent);
    Kind kind() const { return kind_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Kind kind_;
    bool hovered_ = false;
};

}  // namespace lumenvale
