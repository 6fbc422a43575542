#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/History/Shared/HistoryEventLog.hpp"
#include "App/History/Shared/HistoryItem.hpp"
#include "App/History/Shared/HistorySentenceFocusRequest.hpp"
#include "App/History/WordStats/HistoryWordStats.hpp"
#include "App/History/WordStats/HistoryWordStatsMemoryCache.hpp"
#include "App/History/WordStats/HistoryWordStatsNavigationDirection.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Events/Signal.hpp"
#include "Core/Runtime/Events/WeakTokenOwner.hpp"

namespace lumenvale {

// The detail pane's side of the word statistics: builds them on a worker (or takes them from the process cache),
// keeps the last result, and moves through a word's occurrences for the panel's previous and next buttons, asking
// the transcript to show each one. Main executor only; the build gets values and hands its result back there.
class HistoryWordStatsInspectorModel {
public:
    using Builder = std::function<HistoryWordStats(std::string_view sourceText, std::optional<int> sentenceCount,
                                                   std::optional<double> durationSeconds)>;

    struct Environment {
        Executor& mainExecutor;
        Executor& worker;
        const Clock& clock;
        const HistoryEventLog& events;
        HistoryWordStatsMemoryCache& cache;
        // HistoryWordStats::build with the standard language services when empty.
        Builder build;
        // The pane's current row: a result counts only for the recording it is still showing.
        std::function<const HistoryItem&()> row;
    };

    explicit HistoryWordStatsInspectorModel(Environment environment);
    ~HistoryWordStatsInspectorModel();
    HistoryWordStatsInspectorModel(const HistoryWordStatsInspectorModel&) = delete;
    HistoryWordStatsInspectorModel& operator=(const HistoryWordStatsInspectorModel&) = delete;

    // The statistics, the build state or the occurrence focus changed.
    Signal<> changed;

    // Cancels the running build, then shows the cached statistics or starts a new build; nothing for the live row
    // or a blank text.
    void startBuild(const std::string& sourceText, std::optional<int> sentenceCount, double durationSeconds,
                    std::optional<Uuid> recordingID);
    // A cancelled build never writes its result. `forget` also drops the handle (hiding the inspector does; the pane
    // leaving the screen does not).
    void cancelBuild(bool forget);
    bool hasBuild() const { return build_ != nullptr; }

    const std::optional<HistoryWordStats>& wordStats() const { return wordStats_; }
    // Moves on whenever wordStats() is set or dropped, so a reader can tell new statistics without comparing them.
    std::uint64_t wordStatsVersion() const { return wordStatsVersion_; }

    void focusOccurrence(const std::string& key, const std::vector<HistoryWordStats::Occurrence>& occurrences,
                         HistoryWordStatsNavigationDirection direction);
    void clearOccurrenceFocus(const std::string& key);
    // The pane came on screen or changed recording.
    void resetCursors();
    void clearFocusRequest();

    const std::optional<HistorySentenceFocusRequest>& sentenceFocusRequest() const { return sentenceFocusRequest_; }
    const std::optional<std::string>& activeWordJumpKey() const { return activeWordJumpKey_; }
    std::optional<int> activeNavigationCursor() const;
    std::optional<int> cursor(const std::string& key) const;

    // The navigation key of a vocabulary entry.
    static std::string vocabularyKey(const HistoryWordStats::VocabularyEntry& entry) { return "vocabulary:" + entry.lemma; }

private:
    struct Build {
        std::atomic<bool> cancelled{false};
    };

    void log(std::string_view name, nlohmann::json extra);

    Environment environment_;
    std::optional<HistoryWordStats> wordStats_;
    std::uint64_t wordStatsVersion_ = 0;
    std::shared_ptr<Build> build_;
    std::optional<HistorySentenceFocusRequest> sentenceFocusRequest_;
    std::map<std::string, int> wordJumpCursor_;
    std::optional<std::string> activeWordJumpKey_;
    WeakTokenOwner liveness_;
};

}  // namespace lumenvale
