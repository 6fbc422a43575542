/*
 * Keeps the state of the usage section on the main executor while recordings are checked and
 * statistics computed on a worker. A load turns the index into usable items, newest first, and
 * gives them to applyCatalogue, which places the anchor and calls refreshVisibleSnapshot; changes
 * of range or anchor join the path there. A refresh shows a cached or empty snapshot at once and
 * replaces it when the worker is done. calculationID_ names the one calculation whose result may
 * still be applied, and liveness tokens stop coroutines that resume after the pane is gone.
 */
#include "App/Settings/Usage/UsagePane.hpp"

#include <algorithm>
#include <any>
#include <utility>

#include "App/Recordings/RecordingNotificationNames.hpp"
#include "Core/Runtime/Tasks/Offload.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"

namespace lumenvale {

namespace {

// The usable recordings of the index, newest first (equal starts keep their index order). Looks at every audio
// file: never on the GUI thread.
std::vector<UsageCatalogItem> usableItems(const std::vector<RecordingMetadata>& entries, double now) {
    std::vector<UsageCatalogItem> items;
    for (const auto& entry : entries) {
        if (auto item = UsageCatalogItem::make(entry, now)) items.push_back(std::move(*item));
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const UsageCatalogItem& a, const UsageCatalogItem& b) { return a.startedAt > b.startedAt; });
    return items;
}

}  // namespace

// environment_ is declared first in the class, so the later initialisers can read from it after
// the argument has been moved. Nothing is loaded here: until a load arrives the pane shows an
// empty week around the present time.
UsagePane::UsagePane(Environment environment)
    : environment_(std::move(environment)),
      sequence_(environment_.mainExecutor),
      calendar_(environment_.calendar),
      anchorDate_(environment_.clock.wallNow()),
      calculationID_(Uuid::random()) {
    auto context = this->context();
    visibleSnapshot_ = UsageStatsSnapshot::empty(range_, anchorDate_, context);
    auto& center = environment_.notifications;
    // Both notifications reload with the anchor kept, so a reader looking at an older period stays
    // there. A transcript update matters because each record's bilingual flag comes from the
    // transcript file.
    for (const auto name : {recordingCatalogDidChange, recordingTranscriptDidUpdate}) {
        subscriptions_.push_back(center.addObserver(std::string(name), environment_.mainExecutor,
                                                    [this](const std::any&) { loadUsage(true); }));
    }
}

// Runs before the members are destroyed, so a coroutine that resumes later finds its token dead
// and returns without touching `this`.
UsagePane::~UsagePane() { liveness_.invalidate(); }

// The URL function holds the catalog by reference, so the catalog must outlive every calculation
// that uses the context. The calendar comes from environment_, apart from the calendar_ that the
// main executor works with.
UsageContext UsagePane::context() const {
    RecordingCatalog& catalog = environment_.catalog;
    return UsageContext{environment_.calendar, environment_.clock.wallNow(), environment_.locale(),
                        [&catalog](const Uuid& id) { return catalog.paths().bilingualTranscriptURL(id); }};
}

void UsagePane::appear() { loadUsage(false); }

void UsagePane::setRange(UsageRange range) {
    sequence_.check();
    if (range == range_) return;
    range_ = range;
    refreshVisibleSnapshot();
}

// A different anchor inside the same period still recalculates, but its key matches, so a cached
// snapshot can be shown meanwhile.
void UsagePane::setAnchorDate(double anchor) {
    sequence_.check();
    if (anchor == anchorDate_) return;
    anchorDate_ = anchor;
    refreshVisibleSnapshot();
}

// Requests during a load are folded into one flag: keep, move, keep gives true, then false, then
// false, so the load that follows moves the anchor.
void UsagePane::loadUsage(bool keepAnchor) {
    sequence_.check();
    if (loading_) {
        // A burst of requests during a load gives one more load; one that moves the anchor wins over keeping it.
        pendingLoadKeepsAnchor_ = pendingLoadKeepsAnchor_.value_or(true) && keepAnchor;
        return;
    }
    startLoad(keepAnchor);
}

void UsagePane::startLoad(bool keepAnchor) {
    // Set before the coroutine is spawned, so a request that comes before its body runs is already
    // held as pending.
    loading_ = true;
    changed.send();
    spawn(environment_.mainExecutor, [this, alive = liveness_.token(), keepAnchor]() -> Task<> {
        // The body starts on a later turn: the pane may be gone by then.
        if (!alive.isAlive()) co_return;
        RecordingCatalog& catalog = environment_.catalog;
        auto entries = co_await catalog.load();
        if (!alive.isAlive()) co_return;
        // Read once, after the index has arrived, so that all entries are judged against the same
        // time.
        const double now = environment_.clock.wallNow();
        auto items = co_await offload(environment_.worker, [&] { return usableItems(entries, now); });
        if (!alive.isAlive()) co_return;
        loading_ = false;
        applyCatalogue(std::move(items), keepAnchor);
        if (pendingLoadKeepsAnchor_) {
            // Copied and cleared before the next load starts; a value left in place would make
            // each load start another without end.
            const bool next = *pendingLoadKeepsAnchor_;
            pendingLoadKeepsAnchor_.reset();
            startLoad(next);
        }
    });
}

// Relies on the items being newest first, since front() supplies the anchor. A load that moves the
// anchor also resets the range to week; one that keeps it moves the anchor only if no recording
// has placed it yet.
void UsagePane::applyCatalogue(std::vector<UsageCatalogItem> items, bool keepAnchor) {
    catalogItems_ = std::move(items);
    if (catalogItems_.empty()) {
        calculationID_ = Uuid::random();  // a calculation under way is dropped
        cachedSnapshots_.clear();
        auto context = this->context();
        visibleSnapshot_ = UsageStatsSnapshot::empty(range_, anchorDate_, context);
        isCalculating_ = false;
        // Lets the first recording to appear later place the anchor, even in a load that was asked
        // to keep it.
        didSetInitialAnchor_ = false;
        changed.send();
        return;
    }
    if (!keepAnchor) {
        range_ = UsageRange::week;
        anchorDate_ = catalogItems_.front().startedAt;
        didSetInitialAnchor_ = true;
    } else if (!didSetInitialAnchor_) {
        anchorDate_ = catalogItems_.front().startedAt;
        didSetInitialAnchor_ = true;
    }
    refreshVisibleSnapshot();
}

// The arguments override the pane's values for this calculation only; range_, anchorDate_ and
// catalogItems_ stay as they are.
void UsagePane::refreshVisibleSnapshot(std::optional<UsageRange> range, std::optional<double> anchor,
                                       std::optional<std::vector<UsageCatalogItem>> items) {
    sequence_.check();
    const UsageRange resolvedRange = range.value_or(range_);
    const double resolvedAnchor = anchor.value_or(anchorDate_);
    // The calculation owns its items, so a load that replaces catalogItems_ meanwhile cannot
    // disturb the worker.
    std::vector<UsageCatalogItem> resolvedItems = items ? std::move(*items) : catalogItems_;
    const UsageStatsCacheKey key(resolvedRange, resolvedAnchor, calendar_);
    // The superseded calculation may still run on the worker; its result is dropped on arrival.
    const Uuid id = Uuid::random();
    calculationID_ = id;
    if (const auto cached = cachedSnapshots_.find(key); cached != cachedSnapshots_.end()) {
        visibleSnapshot_ = cached->second;
    } else {
        auto context = this->context();
        visibleSnapshot_ = UsageStatsSnapshot::empty(resolvedRange, resolvedAnchor, context);
    }
    if (resolvedItems.empty()) {
        isCalculating_ = false;
        changed.send();
        return;
    }
    isCalculating_ = true;
    changed.send();
    spawn(environment_.mainExecutor,
          [this, alive = liveness_.token(), id, key, context = context(), resolvedRange, resolvedAnchor,
           resolvedItems = std::move(resolvedItems)]() mutable -> Task<> {
              if (!alive.isAlive()) co_return;
              auto snapshot = co_await offload(environment_.worker, [&] {
                  return UsageStatsSnapshot::make(resolvedRange, resolvedAnchor, resolvedItems, context);
              });
              // A superseded calculation leaves isCalculating_ alone, because the flag now belongs
              // to its successor, and it does not write to the cache either.
              if (!alive.isAlive() || calculationID_ != id) co_return;
              cachedSnapshots_[key] = snapshot;
              visibleSnapshot_ = std::move(snapshot);
              isCalculating_ = false;
              changed.send();
          });
}

// Negative counts go back: -2 in the week range moves 14 days. If the calendar cannot compute the
// date the anchor comes back unchanged, which setAnchorDate then ignores.
double UsagePane::shiftedAnchor(int periods) {
    switch (range_) {
        case UsageRange::week:
            return calendar_.adding(anchorDate_, UsageCalendar::Unit::day, 7 * periods).value_or(anchorDate_);
        case UsageRange::month:
            return calendar_.adding(anchorDate_, UsageCalendar::Unit::month, periods).value_or(anchorDate_);
        case UsageRange::year:
            return calendar_.adding(anchorDate_, UsageCalendar::Unit::year, periods).value_or(anchorDate_);
        case UsageRange::all:
            return anchorDate_;
    }
    return anchorDate_;
}

void UsagePane::shiftAnchor(int periods) {
    if (range_ == UsageRange::all) return;
    setAnchorDate(shiftedAnchor(periods));
}

double UsagePane::latestRecordDate() const {
    return catalogItems_.empty() ? environment_.clock.wallNow() : catalogItems_.front().startedAt;
}

// Looks at the period one step ahead without moving anchorDate_. All time has no next period, and
// an empty catalogue allows no step.
bool UsagePane::canGoNextPeriod() {
    if (range_ == UsageRange::all || catalogItems_.empty()) return false;
    return periodInterval(range_, shiftedAnchor(1), calendar_).start <= endOfDay(latestRecordDate(), calendar_);
}

}  // namespace lumenvale
