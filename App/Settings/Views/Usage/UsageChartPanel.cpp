/*
 * Joins the title, the stepper and the bars into one card and keeps them in step through two
 * bucket labels, the hovered and the pinned. Reports from the bars change these labels in hover
 * and togglePinned, and render then hands the whole state down to the three children. New content
 * takes the same way through setContent. Buckets are told apart by label alone, so the labels
 * within one content have to differ.
 */
#include "App/Settings/Views/Usage/UsageChartPanel.hpp"

#include <QVBoxLayout>

#include "App/Settings/Usage/UsageTexts.hpp"
#include "App/Settings/Views/Usage/UsageBars.hpp"
#include "App/Settings/Views/Usage/UsagePanelHeader.hpp"
#include "App/Settings/Views/Usage/UsagePanelTitle.hpp"
#include "App/Settings/Views/Usage/UsageRangeStepper.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

UsageChartPanel::UsageChartPanel(std::function<void()> onPrevious, std::function<void()> onNext, QWidget* parent)
    : UsagePanel(parent),
      title_(new UsagePanelTitle(qt(localized("时间分布")), 0.82)),
      stepper_(new UsageRangeStepper(std::move(onPrevious), std::move(onNext))),
      bars_(new UsageBars([this](const UsageBucket& bucket, bool inside) { hover(bucket, inside); },
                          [this](const UsageBucket& bucket) { togglePinned(bucket); })) {
    stack()->addWidget(new UsagePanelHeader(title_, stepper_));
    auto* body = new QWidget;
    auto* inset = new QVBoxLayout(body);
    inset->setContentsMargins(chartInset, chartInset, chartInset, chartInset);
    inset->addWidget(bars_);
    stack()->addWidget(body);
    // This first pass uses the default content, so the children have a defined state before
    // setContent is called.
    render();
}

void UsageChartPanel::setContent(Content content) {
    // Both are compared because the label can change while the range stays the same. New buckets
    // under the same range and label keep the hover and the pin.
    if (hasContent_ && (content.range != content_.range || content.stepperLabel != content_.stepperLabel)) {
        hoveredBucketID_.reset();
        pinnedBucketID_.reset();
    }
    hasContent_ = true;
    content_ = std::move(content);
    render();
}

void UsageChartPanel::hover(const UsageBucket& bucket, bool inside) {
    if (inside) {
        hoveredBucketID_ = bucket.label;
    } else if (hoveredBucketID_ == bucket.label) {
        // A late leave of one bar never clears the bar the pointer has already entered.
        hoveredBucketID_.reset();
    }
    // The bucket can be a reference into the bars' own list, which render replaces, so it must not
    // be read after this call.
    render();
}

void UsageChartPanel::togglePinned(const UsageBucket& bucket) {
    // A click on the pinned bar releases it and a click on another moves the pin there, so at most
    // one is pinned.
    if (pinnedBucketID_ == bucket.label) {
        pinnedBucketID_.reset();
    } else {
        pinnedBucketID_ = bucket.label;
    }
    render();
}

std::optional<UsageBucket> UsageChartPanel::activeBucket() const {
    // A hovered label missing from the buckets does not fall back to the pin: the result is empty,
    // and the subtitle names the peak.
    const auto& id = hoveredBucketID_ ? hoveredBucketID_ : pinnedBucketID_;
    if (!id) return std::nullopt;
    for (const auto& bucket : content_.buckets) {
        if (bucket.label == *id) return bucket;
    }
    return std::nullopt;
}

std::string UsageChartPanel::chartSubtitle() const {
    if (const auto active = activeBucket()) {
        return active->label + " · " + formatMinutes(active->minutes) + " · " + formatRecordCount(active->count);
    }
    const auto& peak = content_.peakBucket;
    return localized("峰值") + " " + peak.label + " · " + formatMinutes(peak.minutes);
}

void UsageChartPanel::render() {
    title_->setSubtitle(qt(chartSubtitle()));
    stepper_->setState(qt(content_.stepperLabel), content_.canStep, content_.canStepForward);
    // The hover goes before the pin, as in activeBucket, so the highlighted bar is the one the
    // subtitle describes.
    bars_->setBars(content_.buckets, content_.range == UsageRange::week,
                   hoveredBucketID_ ? hoveredBucketID_ : pinnedBucketID_, pinnedBucketID_);
}

}  // namespace lumenvale
