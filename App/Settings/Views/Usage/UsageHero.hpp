#pragma once
#include <QWidget>
#include <cstdint>
#include <functional>

#include "App/Settings/Usage/UsageRange.hpp"

namespace lumenvale {

class UsageRangeControl;

// The usage pane's first card, 116 tall: the period's title, its total in large figures and what is summed, with
// the range control at the right.
class UsageHero final : public QWidget {
public:
    UsageHero(UsageRange range, std::function<void(UsageRange)> choose, QWidget* parent = nullptr);

    void setContent(UsageRange range, std::int64_t totalMinutes, const QString& title, const QString& subtitle);
    UsageRangeControl* rangeControl() const { return control_; }
    const QString& totalText() const { return total_; }

    static constexpr int height = 116;
    static constexpr double inset = 18;
    static constexpr double spacing = 16;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    UsageRangeControl* control_;
    QString title_;
    QString total_;
    QString subtitle_;
};

}  // namespace lumenvale
