#pragma once
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "App/Session/Display/LiveCaptionDisplayFrame.hpp"
#include "App/Subtitle/CaptionReadAloudPacer.hpp"
#include "App/Subtitle/CaptionReadout.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"

namespace lumenvale {

// The painted captions as a screen reader meets them. Each committed sentence is announced once, then its
// translation once when it comes (as the person chose what is read aloud), never a word that is still forming,
// paced so the reader keeps up with the talk; the recogniser's skip-ahead notice once a session. The
// view itself is a read-only text named "字幕记录" holding every committed row, which Tab reaches and the arrow keys
// read line by line. It draws nothing and lets the pointer through; it lies over the caption stage, below the
// toolbar, so the focus ring shows around the captions.
class CaptionReadoutView final : public QWidget, public AccessibleControl {
public:
    // Has a screen reader speak a message once.
    using Announcer = std::function<void(QWidget*, const QString& message)>;

    // Seconds on a monotonic clock.
    using Now = std::function<double()>;

    explicit CaptionReadoutView(QWidget* parent = nullptr, Announcer announce = Accessibility::announce,
                                Now now = {});

    void render(const LiveCaptionDisplayFrame& frame);
    void setReadAloud(CaptionReadAloud readAloud) { readAloud_ = readAloud; }
    const CaptionReadout& readout() const { return readout_; }

    QAccessible::Role accessibleRole() const override { return QAccessible::EditableText; }
    void addAccessibleStates(QAccessible::State& state) const override;
    std::optional<QString> accessibleText() const override { return transcript(); }
    int accessibleCaret() const override { return caret_; }
    void setAccessibleCaret(int position) override;

    static constexpr const char* accessibleTitle = "字幕记录";

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    const QString& transcript() const;
    void moveCaret(int position);
    // Hands the reader what the pacer lets go now, and comes back when it lets the next go.
    void handHeld();

    CaptionReadout readout_;
    CaptionReadAloudPacer pacer_;
    Announcer announce_;
    Now now_;
    QTimer* handTimer_;
    CaptionReadAloud readAloud_ = CaptionReadAloud::both;
    LiveCaptionDisplayFrame frame_;
    std::string notice_;
    // The notices said in this session: a notice that comes and goes is said once.
    std::set<std::string> noticesSaid_;
    // Built when a reader asks, from the frame last rendered: frames come with every partial word.
    mutable std::optional<QString> transcript_;
    int caret_ = 0;
};

}  // namespace lumenvale
