/*
 * Turns caption frames into spoken messages and a text that can be read line by line. render
 * compares each frame with the last, collects what is new and offers it to the pacer; handHeld
 * speaks what the pacer releases and sets a timer for the next release. The key handling works on
 * the same cached transcript that accessibility reads, moving the caret to line starts.
 */
#include "App/Subtitle/Views/CaptionReadoutView.hpp"

#include <QKeyEvent>
#include <algorithm>
#include <cmath>

#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"

namespace lumenvale {

CaptionReadoutView::CaptionReadoutView(QWidget* parent, Announcer announce, Now now)
    : QWidget(parent), announce_(std::move(announce)), now_(std::move(now)), handTimer_(new QTimer(this)) {
    if (!now_) now_ = [] { return SystemClock::shared().monotonicNow(); };
    handTimer_->setSingleShot(true);
    connect(handTimer_, &QTimer::timeout, this, [this] { handHeld(); });
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // Reached by Tab alone: a click on the captions goes through to them.
    setFocusPolicy(Qt::TabFocus);
    Accessibility::name(this, qt(localized(accessibleTitle)));
}

void CaptionReadoutView::addAccessibleStates(QAccessible::State& state) const {
    state.readOnly = true;
    state.multiLine = true;
    state.editable = false;
}

void CaptionReadoutView::render(const LiveCaptionDisplayFrame& frame) {
    // The cached text is dropped only when a revision or the size of the source tail differs, so
    // frames that change neither keep it.
    if (frame.sourceRevision != frame_.sourceRevision || frame.translationRevision != frame_.translationRevision ||
        frame.sourceTextTail.size() != frame_.sourceTextTail.size()) {
        transcript_.reset();
    }
    // A session starts: it says its notices afresh, and what an earlier one left unsaid is no longer news.
    const auto ended = [](LiveSessionPhase phase) {
        // Idle and failed both count as ended: failed to a running phase starts a session, idle to
        // failed does not.
        return phase == LiveSessionPhase::idle || phase == LiveSessionPhase::failed;
    };
    if (ended(frame_.sessionPhase) && !ended(frame.sessionPhase)) {
        noticesSaid_.clear();
        pacer_.reset();
    }
    frame_ = frame;
    const double now = now_();
    std::vector<CaptionUtterance> said = readout_.update(frame, readAloud_);
    if (frame.recognitionNotice != notice_) {
        notice_ = frame.recognitionNotice;
        // insert reports false for a notice already said in this session, so one that goes and
        // comes back stays silent.
        if (!notice_.empty() && noticesSaid_.insert(notice_).second)
            said.push_back({notice_, CaptionUtterance::Kind::notice, {}});
    }
    if (!said.empty()) pacer_.offer(std::move(said), now);
    // Runs even when the frame brought nothing to say: the pacer may have been reset above, and
    // the timer must follow its state.
    handHeld();
}

void CaptionReadoutView::handHeld() {
    const double now = now_();
    for (const std::string& message : pacer_.take(now)) announce_(this, qt(message));
    if (const std::optional<double> next = pacer_.nextTakeAt()) {
        // Rounded up so the timer does not fire before the release is due: 0.2504 s becomes 251
        // ms. The minimum of 1 covers a release already due.
        handTimer_->start(std::max(1, static_cast<int>(std::ceil((*next - now) * 1000))));
    } else {
        handTimer_->stop();
    }
}

// The reference is good until render drops the cached text.
const QString& CaptionReadoutView::transcript() const {
    if (!transcript_) transcript_ = qt(CaptionReadout::transcript(frame_));
    return *transcript_;
}

void CaptionReadoutView::setAccessibleCaret(int position) {
    caret_ = std::clamp(position, 0, static_cast<int>(transcript().size()));
}

void CaptionReadoutView::moveCaret(int position) {
    setAccessibleCaret(position);
    Accessibility::caretMoved(this, caret_);
}

void CaptionReadoutView::keyPressEvent(QKeyEvent* event) {
    const QString& text = transcript();
    const auto size = static_cast<int>(text.size());
    // Captions cleared since the caret last moved.
    caret_ = std::min(caret_, size);
    // The line the caret stands on: [start, end), end at its line break or the text's end.
    const int start = caret_ == 0 ? 0 : static_cast<int>(text.lastIndexOf(QLatin1Char('\n'), caret_ - 1)) + 1;
    int end = static_cast<int>(text.indexOf(QLatin1Char('\n'), caret_));
    if (end < 0) end = size;
    const bool wholeText = (event->modifiers() & Qt::ControlModifier) != 0;
    switch (event->key()) {
        case Qt::Key_Down:
            // On the last line there is no next one, so the caret goes to that line's start.
            moveCaret(end < size ? end + 1 : start);
            return;
        case Qt::Key_Up: {
            if (start == 0) {
                moveCaret(0);
                return;
            }
            // The break before this line is at start - 1, so the search begins one earlier. In
            // "ab\ncd\nef" with start 6 it begins at 4, finds the break at 2 and gives 3. A start
            // of 1 would pass -1, which Qt takes as the last character.
            const int previous =
                start < 2 ? 0 : static_cast<int>(text.lastIndexOf(QLatin1Char('\n'), start - 2)) + 1;
            moveCaret(previous);
            return;
        }
        // Home, End and the page keys alone scroll the captions (the window's keys); with Ctrl the first and last
        // line are read.
        case Qt::Key_Home:
            if (!wholeText) break;
            moveCaret(0);
            return;
        case Qt::Key_End:
            if (!wholeText) break;
            // With no line break lastIndexOf gives -1, so the sum is 0, which also suits an empty
            // text.
            moveCaret(size > 0 && end == size ? start : static_cast<int>(text.lastIndexOf(QLatin1Char('\n'))) + 1);
            return;
        default: break;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace lumenvale
