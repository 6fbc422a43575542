#pragma once
#include <QWidget>
#include <functional>

#include "App/Session/Display/LiveCaptionDisplayFrame.hpp"
#include "App/Subtitle/CaptionReadout.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"

namespace lumenvale {

// The painted captions as a screen reader reads them: a text named "最新字幕" holding the newest committed sentence
// and its translation, announced once per sentence and once per translation. It draws nothing and lets the pointer
// through; it lies over the caption stage so that a reader's review finds it there.
class CaptionReadoutView final : public QWidget, public AccessibleControl {
public:
    // Tells a screen reader of a change of the text: at a position, what went and what came.
    using Announcer = std::function<void(QWidget*, int position, const QString& removed, const QString& inserted)>;

    explicit CaptionReadoutView(QWidget* parent = nullptr, Announcer announce = Accessibility::announceTextChange);

    void render(const LiveCaptionDisplayFrame& frame);
    const CaptionReadout& readout() const { return readout_; }

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    std::optional<QString> accessibleText() const override;

    static constexpr const char* accessibleTitle = "最新字幕";

private:
    CaptionReadout readout_;
    Announcer announce_;
};

}  // namespace lumenvale
