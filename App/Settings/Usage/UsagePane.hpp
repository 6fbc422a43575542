#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Settings/Usage/UsageCalendar.hpp"
#include "App/Settings/Usage/UsageCatalogItem.hpp"
#include "App/Settings/Usage/UsageContext.hpp"
#include "App/Settings/Usage/UsageDates.hpp"
#include "App/Settings/Usage/UsageRange.hpp"
#include "App/Settings/Usage/UsageStatsCacheKey.hpp"
#include "App/Settings/Usage/UsageStatsSnapshot.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Executors/SequenceChecker.hpp"
#include "Core/Runtime/Events/Signal.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Core/Runtime/Uuid.hpp"
#include "Core/Runtime/Events/WeakTokenOwner.hpp"

namespace lumenvale {

// The state of the settings window's usage section: the range, the loaded catalogue, the anchor that picks a
// period, and the snapshots computed so far. Everything here runs on the main executor; the index is read on the
// catalog's queue, the audio files are looked at and snapshots computed on `worker`, and a result is applied only
// while it is still the latest of its kind.
class UsagePane {
public:
    struct Environment {
        Executor& mainExecutor;
        Executor& worker;
        const Clock& clock;
        RecordingCatalog& catalog;
        NotificationCenter& notifications;
        // The computer's time zone.
        UsageCalendar calendar{};
        // The usage display locale, asked at each computation.
        std::function<std::string()> locale = [] { return usageDisplayLocale(); };
    };

    explicit UsagePane(Environment environment);
    ~UsagePane();
    UsagePane(const UsagePane&) = delete;
    UsagePane& operator=(const UsagePane&) = delete;

    // Sent after every change of what the pane shows.
    Signal<> changed;

    UsageRange range() const { return range_; }
    const std::vector<UsageCatalogItem>& catalogItems() const { return catalogItems_; }
    double anchorDate() const { return anchorDate_; }
    bool didSetInitialAnchor() const { return didSetInitialAnchor_; }
    const UsageStatsSnapshot& visibleSnapshot() const { return visibleSnapshot_; }
    bool isCalculating() const { return isCalculating_; }
    const std::map<UsageStatsCacheKey, UsageStatsSnapshot>& cachedSnapshots() const { return cachedSnapshots_; }
    // A catalogue load or a calculation under way (tests and the benchmark wait for them).
    bool isBusy() const { return loading_ || isCalculating_; }

    // The pane was shown: back to the week of the newest recording.
    void appear();
    // The range control and the stepper; each change computes the period it shows.
    void setRange(UsageRange range);
    void setAnchorDate(double anchor);

    // Reads the catalogue and places the anchor. Loads never overlap: asked during one, one more follows it.
    void loadUsage(bool keepAnchor);
    void refreshVisibleSnapshot(std::optional<UsageRange> range = std::nullopt,
                                std::optional<double> anchor = std::nullopt,
                                std::optional<std::vector<UsageCatalogItem>> items = std::nullopt);

    double shiftedAnchor(int periods);
    void shiftAnchor(int periods);
    double latestRecordDate() const;
    bool canGoNextPeriod();

    // A context for computing on the calling thread: a copy of the calendar, the time now, the display locale.
    UsageContext context() const;

private:
    void applyCatalogue(std::vector<UsageCatalogItem> items, bool keepAnchor);
    void startLoad(bool keepAnchor);

    Environment environment_;
    SequenceChecker sequence_;
    UsageCalendar calendar_;  // the main executor's own copy
    UsageRange range_ = UsageRange::week;
    std::vector<UsageCatalogItem> catalogItems_;
    double anchorDate_ = 0;
    bool didSetInitialAnchor_ = false;
    std::map<UsageStatsCacheKey, UsageStatsSnapshot> cachedSnapshots_;
    UsageStatsSnapshot visibleSnapshot_;
    bool isCalculating_ = false;
    Uuid calculationID_;
    bool loading_ = false;
    std::optional<bool> pendingLoadKeepsAnchor_;
    std::vector<Subscription> subscriptions_;
    WeakTokenOwner liveness_;
};

}  // namespace lumenvale
