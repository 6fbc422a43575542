#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/Caption/CaptionCore.hpp"
#include "Core/Caption/CaptionSegment.hpp"
#include "Core/Runtime/Json/JsonFieldMap.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// Word and sentence timings of one recording, in seconds from the recording's start; stored as
// Transcripts/<UUID>.words.json beside the transcripts.
struct HistoryWordTimeline {
    struct Word {
        std::string w;
        double t = 0;
        std::optional<Uuid> segmentID;
        static const JsonFieldMap<Word>& jsonFields();
        friend bool operator==(const Word&, const Word&) = default;
    };

    struct Sentence {
        std::string source;
        double start = 0;
        double end = 0;
        std::optional<Uuid> segmentID;
        std::string timingKind;
        static const JsonFieldMap<Sentence>& jsonFields();
        friend bool operator==(const Sentence&, const Sentence&) = default;
    };

    int schemaVersion = 2;
    std::string recognitionOptionID;
    std::string timingKind;
    std::vector<Word> words;
    std::vector<Sentence> sentences;

    friend bool operator==(const HistoryWordTimeline&, const HistoryWordTimeline&) = default;

    // The timeline of a live session from the caption engine's committed segments and their per-word records (in
    // word order per segment). Nothing without a recording start or when nothing would be timed.
    static std::optional<HistoryWordTimeline> build(
        std::optional<double> recordingStartedAt, std::string_view recognitionOptionID,
        const std::vector<CaptionSegment>& segments,
        const std::unordered_map<Uuid, std::vector<CaptionCore::WordEvent>>& wordEvents);

    // The stored object: every field always written, an absent segment identifier left out. Reading is strict on
    // the required keys and on types; absent or null optionals take their defaults; other keys are ignored.
    static const JsonFieldMap<HistoryWordTimeline>& jsonFields();
    nlohmann::json toJSON() const;
    static std::optional<HistoryWordTimeline> fromJSON(const nlohmann::json& object);
    // The same from the sidecar's text, read with bounded depth and memory; none for text that is no timeline.
    static std::optional<HistoryWordTimeline> fromJSONText(std::string_view text);
    // The largest sidecar read or written: a day of speech without a pause takes under 30 MB.
    static constexpr std::uint64_t maxFileBytes = 32ull * 1024 * 1024;

    // `sentences`, or when there are none, sentences rebuilt from runs of words with the same segment.
    std::vector<Sentence> effectiveSentences() const;

    // Index within `effectiveSentences()` of the sentence being spoken at `time`: the last one whose start is
    // not after it (binary search over the stored order). Nothing before the first start or without sentences.
    // Derives the list on every call; playback asks HistorySentenceTimings, made once per timeline.
    std::optional<std::size_t> activeSentenceIndex(double time) const;

private:
    std::vector<Sentence> derivedSentencesFromWords() const;
};

}  // namespace lumenvale
