#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "App/Settings/Usage/UsageBucket.hpp"
#include "App/Settings/Usage/UsageRange.hpp"
#include "App/Settings/Views/Usage/UsagePanel.hpp"

namespace lumenvale {

class UsageBars;
class UsagePanelTitle;
class UsageRangeStepper;

// The time distribution card: "时间分布" with a line about the bar under the pointer, the pinned bar or else the
// peak, the period stepper, and the bars. It alone holds which bar is hovered and which pinned.
class UsageChartPanel final : public UsagePanel {
public:
    struct Content {
        std::vector<UsageBucket> buckets;
        UsageBucket peakBucket;
        UsageRange range = UsageRange::week;
        std::string stepperLabel;
        bool canStep = false;
        bool canStepForward = false;
    };

    UsageChartPanel(std::function<void()> onPrevious, std::function<void()> onNext, QWidget* parent = nullptr);

    // A new range or stepper label clears the hover and the pin; the first content does not count as a change.
    void setContent(Content content);

    // What the bars report.
    void hover(const UsageBucket& bucket, bool inside);
    void togglePinned(const UsageBucket& bucket);

    const std::optional<std::string>& hoveredBucketID() const { return hoveredBucketID_; }
    const std::optional<std::string>& pinnedBucketID() const { return pinnedBucketID_; }
    // The bucket the subtitle describes: the hovered one, else the pinned one, when the buckets hold it.
    std::optional<UsageBucket> activeBucket() const;
    std::string chartSubtitle() const;

    UsageBars* bars() const { return bars_; }
    UsageRangeStepper* stepper() const { return stepper_; }
    UsagePanelTitle* title() const { return title_; }

    static constexpr int chartInset = 20;

private:
    void render();

    Content content_;
    bool hasContent_ = false;
    std::optional<std::string> hoveredBucketID_;
    std::optional<std::string> pinnedBucketID_;
    UsagePanelTitle* title_;
    UsageRangeStepper* stepper_;
    UsageBars* bars_;
};

}  // namespace lumenvale
