#pragma once
#include <QColor>
#include <QWidget>
#include <functional>

#include "App/Subtitle/ReduceMotionPreference.hpp"
#include "App/Subtitle/SubtitleCaptionRowPlanner.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"

namespace lumenvale {

// What every row of a render shares besides its own plan.
struct CaptionRowContext {
    TimerService* timers = nullptr;
    bool smoothStreaming = false;
    int smoothPaceMS = 150;
    bool highlightChanges = false;
    QColor highlightColor;
    bool reduceMotion = false;
    double translationFontSize = 20;
    QColor statusColor;  // the translation colour at 0.55
    std::function<void()> retryIncompleteTranslations;
};

// A row of a caption list. The list reuses a row for the same key and kind and hands it each new plan.
class CaptionRow : public QWidget {
public:
    explicit CaptionRow(CaptionRowPlan::Kind kind, QWidget* parent = nullptr) : QWidget(parent), kind_(kind) {}

    CaptionRowPlan::Kind kind() const { return kind_; }
    virtual void apply(const CaptionRowPlan& plan, const CaptionRowContext& context) = 0;
    // Whether the list is in review; the stripes fade while it is.
    virtual void setReviewing(bool reviewing) { (void)reviewing; }
    // The height a row that keeps its tail may take (see CaptionRowPlan::keepsTail); 0: no bound.
    virtual void setTailRoom(int room) { (void)room; }

private:
    const CaptionRowPlan::Kind kind_;
};

}  // namespace lumenvale
