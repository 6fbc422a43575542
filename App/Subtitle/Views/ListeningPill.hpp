#pragma once
#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "App/Views/Accessibility/Accessibility.hpp"

namespace lumenvale {

// The start/stop button at the left of the subtitle toolbar: "点击开始" ready to start, the elapsed time (or
// "接收中") while receiving, "收尾保存" while a stop is finished, when presses are ignored. It knows nothing of the
// session: the toolbar gives the two flags, the time text and the action. Tab reaches it; a screen reader reads what
// a press does ("开始录音", "停止录音，已录 00:14").
class ListeningPill final : public QAbstractButton, public AccessibleControl {
public:
    ListeningPill(double pillWidth, double pillHeight, double pillCornerRadius, std::function<void()> action,
                  QWidget* parent = nullptr);

    void setState(bool isListening, bool isStopping, std::optional<std::string> durationText);
    bool isListening() const { return isListening_; }
    bool isStopping() const { return isStopping_; }
    bool isHovered() const { return hover_; }

    struct Look {
        QColor text;
        QColor fill;
        QColor border;
        double borderWidth = 0;
        double fontSize = 0;
    };
    static QString labelText(bool isListening, bool isStopping, const std::optional<std::string>& durationText);
    static Look look(bool isListening, bool isStopping, bool hover);
    // The label's font size after shrinking it (to 0.9 of `size` at most) to fit `width`; beyond that it is cut.
    static double fittedFontSize(const QString& text, double size, double width);

    QString labelText() const { return labelText(isListening_, isStopping_, durationText_); }
    static QString spokenName(bool isListening, bool isStopping, const std::optional<std::string>& durationText);

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    // The running time is read when asked for, never announced: a change is told only when the pill's action changes.
    std::optional<QString> accessibleName() const override {
        return spokenName(isListening_, isStopping_, durationText_);
    }
    void addAccessibleStates(QAccessible::State& state) const override { state.disabled = state.disabled || isStopping_; }
    bool hasAccessiblePress() const override { return isEnabled() && !isStopping_; }
    void accessiblePress() override { click(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHover(bool hover);

    double pillWidth_;
    double pillHeight_;
    double pillCornerRadius_;
    std::function<void()> action_;
    bool isListening_ = false;
    bool isStopping_ = false;
    std::optional<std::string> durationText_;
    bool hover_ = false;
};

}  // namespace lumenvale
