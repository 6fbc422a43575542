#pragma once
#include <QWidget>
#include <functional>
#include <optional>

#include "App/Session/Display/LiveCaptionDisplayFrame.hpp"
#include "App/Subtitle/ReduceMotionPreference.hpp"
#include "App/Subtitle/SubtitleCaptionRowPlanner.hpp"
#include "App/Subtitle/SubtitleCaptionSettingsViewState.hpp"
#include "App/Subtitle/SubtitleCaptionStageModel.hpp"
#include "App/Subtitle/Views/LiveCaptionList.hpp"

namespace lumenvale {

// The captions of the caption stage in their shape: the source column alone, the lyrics layout (two columns
// meeting at a faint seam, their order by the swap setting) or the bilingual comparison. A change of shape builds
// new lists, which start following.
class SubtitleCaptionContent final : public QWidget {
public:
    struct Environment {
        Executor& mainExecutor;
        TimerService& timers;
        const Clock& clock;
        NotificationCenter& notifications;
        std::function<void()> retryIncompleteTranslations;
        CaptionFollowDriver::DiagnosticsRecorder followEventRecorder;
        const ReduceMotionPreference* reduceMotion = nullptr;
        std::function<void(std::string_view, const nlohmann::json&, bool)> runtimeEvent;
        std::function<void(const std::string&)> notice;
    };

    // Paddings of the two lyrics areas around their lists, and the seam between them.
    static constexpr int topBlockTopPadding = 2;
    static constexpr int topBlockBottomPadding = 8 + 14;
    static constexpr int bottomBlockTopPadding = 8 + 14;
    static constexpr int bottomBlockBottomPadding = 12;
    static constexpr int seamHeight = 1;
    static constexpr int seamHorizontalPadding = 14;

    explicit SubtitleCaptionContent(Environment environment, QWidget* parent = nullptr);
    ~SubtitleCaptionContent() override;

    void render(const LiveCaptionDisplayFrame& frame, const SubtitleCaptionSettingsViewState& settings,
                SubtitleCaptionStageModel::CaptionShape shape, long long contentRevision);

    std::optional<SubtitleCaptionStageModel::CaptionShape> shape() const { return shape_; }
    // The source column (source-only and lyrics shapes), the translation column (lyrics) and the comparison list.
    LiveCaptionList* sourceList() const { return sourceList_; }
    LiveCaptionList* translationList() const { return translationList_; }
    LiveCaptionList* compareList() const { return compareList_; }
    QWidget* seam() const { return seam_; }
    // A reading key (Page Up, Page Down, Home, End) scrolls every list shown; false for another key.
    bool scrollForKey(int key);
    // The height at the top that something lies over; the lists there draw no rows under it.
    void setTopObstruction(int height);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild(SubtitleCaptionStageModel::CaptionShape shape);
    void layoutLists();
    LiveCaptionList* makeList();

    Environment environment_;
    std::optional<SubtitleCaptionStageModel::CaptionShape> shape_;
    LiveCaptionList* sourceList_ = nullptr;
    LiveCaptionList* translationList_ = nullptr;
    LiveCaptionList* compareList_ = nullptr;
    QWidget* seam_ = nullptr;
    // Each list's rows, kept from render to render.
    CaptionRowPlanList sourcePlans_{CaptionRowPlanList::Column::source};
    CaptionRowPlanList translationPlans_{CaptionRowPlanList::Column::translation};
    CaptionRowPlanList comparePlans_{CaptionRowPlanList::Column::bilingual};
    int topObstruction_ = 0;
};

}  // namespace lumenvale
