#pragma once
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "App/Subtitle/CaptionFollowDriver.hpp"
#include "App/Subtitle/CaptionFollowState.hpp"
#include "App/Subtitle/SubtitleCaptionRowPlanner.hpp"
#include "App/Subtitle/Views/CaptionRow.hpp"
#include "Core/Runtime/Subscription.hpp"

class QVBoxLayout;

namespace lumenvale {

class CaptionScrollArea;

// A scrolling column of caption rows with a clear spacer under them, kept on its newest line by its follow
// coordinator. Rows are reused by key, so a streaming line keeps its reveal from render to render; the rows learn
// whether the list is reviewing. While it follows, the oldest row in view shows whole: the rest rises into the
// clear space under the newest row when that is enough, else the row the top edge cuts is not drawn.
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

    // One render: the rows in order, the spacer, then the follow driver's update.
    void render(const std::vector<CaptionRowPlan>& rows, const CaptionRowContext& context, double bottomInset,
                double idleReturnDelay, long long contentRevision,
                CaptionFollowDriver::DiagnosticsRecorder diagnosticsRecorder);

    // The height at the list's top that something lies over: no row is drawn there.
    void setTopObstruction(int height);

    CaptionFollowState& follow() { return follow_; }
    CaptionFollowDriver::Coordinator& coordinator() { return *coordinator_; }
    CaptionScrollArea* scrollArea() const { return scrollArea_; }
    CaptionRow* row(const std::string& key) const;
    std::vector<CaptionRow*> orderedRows() const { return order_; }
    QWidget* bottomSpacer() const { return spacer_; }

private:
    void applyReviewing(bool reviewing);
    // While following, the row the viewport's top edge cuts is not drawn.
    void hideCutRow(bool reviewing);

    Environment environment_;
    CaptionFollowState follow_;
    CaptionScrollArea* scrollArea_;
    QWidget* document_;
    QVBoxLayout* layout_;
    QWidget* spacer_;
    std::map<std::string, CaptionRow*> rows_;
    std::vector<CaptionRow*> order_;
    std::unique_ptr<CaptionFollowDriver::Coordinator> coordinator_;
    Subscription reviewing_;
};

}  // namespace lumenvale
