#pragma once
#include <QAbstractButton>

namespace lumenvale {

// One of the three window buttons, painted as a 12-point disc in its kind's colour; grey when disabled.
class WindowControlButton final : public QAbstractButton {
    Q_OBJECT

public:
    enum class Kind { close, minimise, zoom };

    WindowControlButton(Kind kind, QWidget* parent);
    Kind kind() const { return kind_; }
    // Painted opacity, 0 to 1; the chrome fades the buttons through it.
    double opacity() const { return opacity_; }
    void setOpacity(double opacity);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // A button that leaves the screen (its window closed or hid) is no longer under the pointer.
    void hideEvent(QHideEvent* event) override;

private:
    Kind kind_;
    bool hovered_ = false;
    double opacity_ = 1.0;
};

}  // namespace lumenvale
