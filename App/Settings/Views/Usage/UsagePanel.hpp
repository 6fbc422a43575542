#pragma once
#include <QWidget>

class QVBoxLayout;

namespace lumenvale {

// The card of the chart and the records: its children stacked with no spacing, a header placed first sitting
// directly on the body, over the usage card background of radius 12.
class UsagePanel : public QWidget {
public:
    explicit UsagePanel(QWidget* parent = nullptr);

    QVBoxLayout* stack() const { return stack_; }

    static constexpr double cornerRadius = 12;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* stack_;
};

}  // namespace lumenvale
