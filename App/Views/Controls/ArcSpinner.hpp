#pragma once
#include <QVariantAnimation>
#include <QWidget>

namespace lumenvale {

// A small arc in the accent colour turning over a faint ring, while it is shown.
class ArcSpinner final : public QWidget {
public:
    explicit ArcSpinner(QWidget* parent = nullptr);

    static constexpr int side = 16;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation spin_;
    double angle_ = 0;
};

}  // namespace lumenvale
