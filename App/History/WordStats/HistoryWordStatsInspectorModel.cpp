/*
 * Keeps the word statistics of the current row and the position of the user's steps through a
 * word's occurrences. startBuild() clears the statistics, takes them from the cache, or has them
 * built on the worker and finished on the main executor. Each start gets its own Build object,
 * whose flag lets a late result recognise that it has been superseded. focusOccurrence() moves a
 * cursor per word and publishes a focus request. Listeners learn of a new state through `changed`.
 */
#include "App/History/WordStats/HistoryWordStatsInspectorModel.hpp"

#include "App/History/Shared/HistoryDiagnostics.hpp"
#include "App/History/WordStats/HistoryWordStatsCacheKey.hpp"
#include "Core/Runtime/Events/PostIfAlive.hpp"
#include "Core/Text/UnicodeText.hpp"

namespace lumenvale {

namespace {

nlohmann::json wordStatsCountFields(const HistoryWordStats& stats) {
    return {{"tokenCount", stats.tokenCount},
            {"uniqueTokenCount", stats.uniqueTokenCount},
            {"vocabularyCount", stats.vocabularyCount},
            {"languageCode", stats.languageCode}};
}

}  // namespace

// An empty `build` function gets the real builder, so a caller may supply its own or leave it out.
HistoryWordStatsInspectorModel::HistoryWordStatsInspectorModel(Environment environment)
    : environment_(std::move(environment)) {
    if (!environment_.build) {
        environment_.build = [](std::string_view text, std::optional<int> sentences, std::optional<double> duration) {
            return HistoryWordStats::build(text, sentences, duration);
        };
    }
}

// Invalidating the token first keeps a completion still queued on the main executor from touching
// the destroyed model.
HistoryWordStatsInspectorModel::~HistoryWordStatsInspectorModel() {
    liveness_.invalidate();
    cancelBuild(true);
}

// Starts from the row's fields; an entry in `extra` with the same name replaces the row's.
void HistoryWordStatsInspectorModel::log(std::string_view name, nlohmann::json extra) {
    auto fields = HistoryDiagnostics::itemFields(&environment_.row(), "row");
    for (auto& [key, value] : extra.items()) fields[key] = std::move(value);
    environment_.events.event(name, std::move(fields));
}

// Sets a flag that the completion checks; a builder already running on the worker is not
// interrupted, its result is just dropped. `forget` also lets go of the Build object, which the
// pending closures keep alive.
void HistoryWordStatsInspectorModel::cancelBuild(bool forget) {
    if (build_) build_->cancelled = true;
    if (forget) build_.reset();
}

void HistoryWordStatsInspectorModel::startBuild(const std::string& sourceText, std::optional<int> sentenceCount,
                                                double durationSeconds, std::optional<Uuid> recordingID) {
    // Comes before all the early returns, so an older build cannot overwrite the empty or cached
    // state set below.
    cancelBuild(true);
    // A live row or a blank text has nothing to build: the statistics are cleared and listeners
    // told at once.
    if (environment_.row().live || UnicodeText::trimmed(sourceText).empty()) {
        wordStats_.reset();
        ++wordStatsVersion_;
        changed.send();
        return;
    }
    const auto key = HistoryWordStatsCacheKey::make(sourceText, sentenceCount, durationSeconds, recordingID);
    if (auto cached = environment_.cache.value(key)) {
        wordStats_ = std::move(cached);
        ++wordStatsVersion_;
        log("detail.wordStatsCacheHit", wordStatsCountFields(*wordStats_));
        changed.send();
        return;
    }
    // The previous text's figures are removed before the work starts, so they are not shown as
    // belonging to the new one.
    wordStats_.reset();
    ++wordStatsVersion_;
    auto build = std::make_shared<Build>();
    build_ = build;
    const double started = environment_.clock.monotonicNow();
    // The worker touches nothing of this object: it gets values and hands the result to the main executor, where
    // the liveness token stands for the model.
    environment_.worker.post([this, &main = environment_.mainExecutor, build, key, started, recordingID,
                              text = sourceText, sentenceCount, durationSeconds, builder = environment_.build,
                              token = liveness_.token()] {
        // Runs on the worker, using captured values only; `this` is merely passed along for the
        // completion.
        auto stats = builder(text, sentenceCount, durationSeconds);
        postIfAlive(main, token, [this, build, key, started, recordingID,
                                                       stats = std::move(stats)]() mutable {
            // Drops the result if a newer start or a cancel has superseded it, or if the row now
            // holds another recording.
            if (build->cancelled || environment_.row().recordingID != recordingID) return;
            if (build_ == build) build_.reset();
            // The cache gets its entry before the pointer is moved from on the next line.
            environment_.cache.insert(stats, key);
            wordStats_ = std::move(stats);
            ++wordStatsVersion_;
            // Tokens per minute: 300 tokens in 120 seconds give 150. Without a usable duration the
            // rate is logged as 0.
            const double rate = wordStats_->durationSeconds && *wordStats_->durationSeconds > 0
                                    ? wordStats_->tokenCount * 60.0 / *wordStats_->durationSeconds
                                    : 0.0;
            auto fields = wordStatsCountFields(*wordStats_);
            fields["elapsedMS"] = HistoryEventLog::elapsedMS(environment_.clock.monotonicNow() - started);
            fields["speechRateWPM"] = rate;
            log("detail.wordStatsBuilt", std::move(fields));
            changed.send();
        });
    });
    // Announces the cleared statistics now; the completion sends again when the result is in.
    changed.send();
}

void HistoryWordStatsInspectorModel::focusOccurrence(const std::string& key,
                                                     const std::vector<HistoryWordStats::Occurrence>& occurrences,
                                                     HistoryWordStatsNavigationDirection direction) {
    if (occurrences.empty()) return;
    const int n = static_cast<int>(occurrences.size());
    const bool next = direction == HistoryWordStatsNavigationDirection::next;
    const auto stored = wordJumpCursor_.find(key);
    // With no stored cursor, the start value makes the first step land on an end of the list: next
    // goes from -1 to 0, previous from 0 to the last entry. With 5 occurrences, next from 4 wraps
    // to 0.
    const int current = stored != wordJumpCursor_.end() ? stored->second : (next ? -1 : 0);
    // A stored cursor may come from a longer list (the statistics were rebuilt): bring it into range first.
    const int index = next ? ((current + 1) % n + n) % n : ((current - 1) % n + n) % n;
    wordJumpCursor_[key] = index;
    activeWordJumpKey_ = key;
    const auto& occurrence = occurrences[static_cast<std::size_t>(index)];
    // The fresh random id makes each request distinct, even when a single occurrence is focused
    // again.
    sentenceFocusRequest_ = HistorySentenceFocusRequest{Uuid::random(), occurrence.sentenceIndex,
                                                        occurrence.tokenIndexInSentence, occurrence.token};
    log("detail.wordStatsOccurrenceJump", {{"wordJumpKey", key},
                                           {"direction", toString(direction)},
                                           {"cursor", index},
                                           {"sentenceIndex", occurrence.sentenceIndex},
                                           {"tokenIndexInSentence", occurrence.tokenIndexInSentence},
                                           {"matchCount", n}});
    changed.send();
}

// Forgets the cursor of `key` alone, but drops the active key and the focus request whichever word
// they belong to.
void HistoryWordStatsInspectorModel::clearOccurrenceFocus(const std::string& key) {
    wordJumpCursor_.erase(key);
    activeWordJumpKey_.reset();
    sentenceFocusRequest_.reset();
    log("detail.wordStatsOccurrenceClear", {{"wordJumpKey", key}});
    changed.send();
}

// Leaves the focus request standing and sends no change; a caller that needs listeners informed
// has to see to it.
void HistoryWordStatsInspectorModel::resetCursors() {
    wordJumpCursor_.clear();
    activeWordJumpKey_.reset();
}

void HistoryWordStatsInspectorModel::clearFocusRequest() { sentenceFocusRequest_.reset(); }

std::optional<int> HistoryWordStatsInspectorModel::cursor(const std::string& key) const {
    const auto found = wordJumpCursor_.find(key);
    if (found == wordJumpCursor_.end()) return std::nullopt;
    return found->second;
}

// Empty when no word is active or the active one has no stored cursor.
std::optional<int> HistoryWordStatsInspectorModel::activeNavigationCursor() const {
    if (!activeWordJumpKey_) return std::nullopt;
    return cursor(*activeWordJumpKey_);
}

}  // namespace lumenvale
