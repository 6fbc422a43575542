#pragma once
#include <QWidget>
#include <functional>

namespace lumenvale {

class UsageStepperButton;

// The chart card's period stepper: back, the period's label (at least 46 wide), forward. Nothing steps when the
// range cannot; forward also needs a later period to exist.
class UsageRangeStepper final : public QWidget {
public:
    UsageRangeStepper(std::function<void()> onPrevious, std::function<void()> onNext, QWidget* parent = nullptr);

    void setState(const QString& label, bool canStep, bool canStepForward);
    const QString& label() const { return label_; }
    UsageStepperButton* previousButton() const { return previous_; }
    UsageStepperButton* nextButton() const { return next_; }
    // The label's box: its text's width, at least 46.
    double labelWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int spacing = 6;
    static constexpr double labelSize = 12.5;
    static constexpr double minimumLabelWidth = 46;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    UsageStepperButton* previous_;
    UsageStepperButton* next_;
    QString label_;
};

}  // namespace lumenvale
