#pragma once
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "App/Settings/DoubleBinding.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Events/Signal.hpp"
#include "Core/Runtime/Events/Subscription.hpp"

class QLabel;

namespace lumenvale {

class SettingsSlider;
class WrappingText;

// A settings row for a number: the title with the value badge at its right, an optional explanation, and the slider
// under them. The caller formats the badge's text from the bound setting; refresh() reads both again and updates
// them in place, so a drag under way keeps going while its own writes come back.
class SSliderRow final : public QWidget {
public:
    SSliderRow(const QString& label, std::function<QString()> valueText, const std::optional<QString>& sub,
               DoubleBinding value, double lower, double upper, double step, QWidget* parent = nullptr);

    // Refreshes after every announced change of the setting's store, on `mainExecutor` (stores announce before they
    // store, so a refresh run by the announcement itself would read the old value).
    void follow(Signal<>& storeWillChange, Executor& mainExecutor);
    void refresh();

    SettingsSlider* slider() const { return slider_; }
    QLabel* titleLabel() const { return title_; }
    QString valueText() const;
    // Null when the row has no explanation.
    WrappingText* subText() const { return sub_; }
    // A warning under the slider about what keeps the setting from showing; empty hides it.
    void setNotice(const QString& text);
    // Null until a notice was first set.
    WrappingText* notice() const { return notice_; }

    static constexpr int spacing = 9;
    static constexpr int horizontalPadding = 16;
    static constexpr int verticalPadding = 14;

private:
    class Badge;

    std::function<QString()> valueText_;
    QLabel* title_;
    Badge* badge_;
    WrappingText* sub_ = nullptr;
    SettingsSlider* slider_;
    WrappingText* notice_ = nullptr;
    Subscription storeWillChange_;
};

}  // namespace lumenvale
