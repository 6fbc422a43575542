#pragma once
#include <QWidget>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "App/Subtitle/CaptionFollowDriver.hpp"
#include "App/Subtitle/CaptionFollowState.hpp"
#include "App/Subtitle/SubtitleCaptionRowPlanner.hpp"
#include "App/Subtitle/Views/CaptionRow.hpp"
#include "Core/Runtime/Events/Subscription.hpp"

class QVBoxLayout;

namespace lumenvale {

class CaptionScrollArea;

// A scrolling column of caption rows with a clear spacer under them, kept on its newest line by its follow
// coordinator. Rows are reused by key, so a streaming line keeps its reveal from render to render; the rows learn
// whether the list is reviewing. While it follows, the oldest row in view shows whole: the rest rises into the
// clear space under the newest row when that is enough, else the row the top edge cuts is not drawn.
// Only the rows near the viewport and the newest ones (the live and status rows) are widgets; the others are a
// plan and a measured height, stood in for by two blank spans of their height above and below the rows in view, so
// an update and the memory held cost the same however long the session has run.
class LiveCaptionList final : public QWidget {
public:
    struct Environment {
        Executor& mainExecutor;
        TimerService& timers;
        const Clock& clock;
        NotificationCenter& notifications;
        // Optional: where follow events and notices go instead of the runtime log and the ui logger.
        std::function<void(std::string_view, const nlohmann::json&, bool)> runtimeEvent;
        std::function<void(const std::string&)> notice;
    };

    explicit LiveCaptionList(Environment environment, QWidget* parent = nullptr);
    ~LiveCaptionList() override;

    // One render: the rows in order, the spacer, then the follow driver's update. Only the rows `changes` names are
    // looked at, unless the shared look changed.
    void render(const std::vector<CaptionRowPlan>& rows, const CaptionRowChanges& changes,
                const CaptionRowContext& context, double bottomInset, double idleReturnDelay, long long contentRevision,
                CaptionFollowDriver::DiagnosticsRecorder diagnosticsRecorder);

    // The height at the list's top that something lies over: no row is drawn there.
    void setTopObstruction(int height);

    CaptionFollowState& follow() { return follow_; }
    CaptionFollowDriver::Coordinator& coordinator() { return *coordinator_; }
    CaptionScrollArea* scrollArea() const { return scrollArea_; }
    // The rows that are widgets now, by key and top to bottom.
    CaptionRow* row(const std::string& key) const;
    std::vector<CaptionRow*> orderedRows() const { return shown_; }
    QWidget* bottomSpacer() const { return spacer_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        CaptionRowPlan plan;
        CaptionRow* widget = nullptr;
        int height = -1;  // at measuredWidth_; -1 when not measured
        int tailRoom = 0;  // for a row that keeps its tail: the room the rows after it leave
    };

    // Takes the new plans, reusing each row's entry (and widget) by key.
    void takePlans(const std::vector<CaptionRowPlan>& rows, const CaptionRowChanges& changes, bool lookChanged);
    // Measures the rows before the live ones from the first one changed, and their tops.
    void measure();
    // Bounds the row of the newest sentence by the room the rows after it leave in a viewport `clip` tall.
    void fitNewestSentence(int clip);
    int measuredHeight(Entry& entry);
    // Makes widgets of the rows near the viewport and the live ones, and blank spans of the rest.
    void place();
    void placeOnce();
    // Brings the layout to these widgets, in this order, before its closing stretch.
    void relayout(std::vector<QWidget*> placed);
    int rowTop(std::size_t index) const;
    int rowContentBottom(std::size_t index) const;
    std::size_t rowReaching(int y) const;
    void applyReviewing(bool reviewing);
    // While following, the row the viewport's top edge cuts is not drawn.
    void hideCutRow(bool reviewing);
    int firstWholeLineBelow(const QWidget& row, int top, int bottom) const;

    Environment environment_;
    CaptionFollowState follow_;
    CaptionScrollArea* scrollArea_;
    QWidget* document_;
    QVBoxLayout* layout_;
    QWidget* spacer_;
    QWidget* above_;  // stands in for the rows above the ones in view
    QWidget* below_;  // and for those between them and the live rows
    std::vector<Entry> entries_;
    std::vector<int> tops_;  // tops_[i]: the top of row i in the document, for i up to liveStart_
    std::size_t liveStart_ = 0;
    // The room under the newest row the settings ask for; less when the viewport is too short for both.
    int requestedBottomInset_ = 0;  // the live and status rows at the end, always widgets
    std::size_t firstChanged_ = 0;
    // The rows before the live ones that may be widgets: those placed last, and those a render moved from there on.
    std::size_t widgetsBegin_ = 0;
    std::size_t widgetsEnd_ = 0;
    std::size_t movedFrom_ = 0;
    int measuredWidth_ = -1;
    std::vector<QWidget*> placed_;  // the layout's widgets before its closing stretch
    std::vector<CaptionRow*> shown_;
    std::vector<CaptionRow*> retired_;
    std::map<CaptionRowPlan::Kind, CaptionRow*> measuring_;  // hidden rows that measure the others
    CaptionRowContext context_;
    bool placing_ = false;
    bool placeAgain_ = false;
    std::unique_ptr<CaptionFollowDriver::Coordinator> coordinator_;
    Subscription reviewing_;
};

}  // namespace lumenvale
