#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Core/Caption/CaptionSegment.hpp"
#include "Core/Runtime/ChunkedList.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// What the interface shows of the translation state kept in the caption segments: the translation lines, the
// preview line, the one-line status and whether missing translations can be retried. Pure functions; texts come
// from the core string tables. A segment is pending with neither translation nor error, failed with an error,
// incomplete without a translation, and translated with output when its translation is not empty.
namespace TranslationPresentationBuilder {

// The two texts shown when missing translations cannot be retried: the status row's and the status line's.
struct RetryBlockedStatus {
    std::string translationStatusMessage;
    std::string statusMessage;

    friend bool operator==(const RetryBlockedStatus&, const RetryBlockedStatus&) = default;
};

// The trimmed, non-empty translations of the segments not cleared, in order: one line per translated unit.
ChunkedList<std::string> visibleTranslations(const ChunkedList<CaptionSegment>& segments,
                                             const std::unordered_set<Uuid>& clearedSegmentIDs);
// Trimmed when preview translation is on; empty otherwise.
std::string visibleGhostText(std::string_view ghostText, bool softTranslationEnabled);
// The translations joined with one space.
std::string flow(const std::vector<std::string>& translations);

bool hasFailures(const ChunkedList<CaptionSegment>& segments);
bool hasIncomplete(const ChunkedList<CaptionSegment>& segments);
bool shouldSurfaceStatusAlongsideOutput(const ChunkedList<CaptionSegment>& segments);
std::size_t pendingCount(const ChunkedList<CaptionSegment>& segments);
std::size_t translatedCount(const ChunkedList<CaptionSegment>& segments);

// Only the on-device back end runs, whatever the target (a same-language target passes through).
bool backendCanRun(std::string_view backend, std::string_view target);
bool canRetryFailures(const ChunkedList<CaptionSegment>& segments, bool backendCanRun);
bool canRetryIncomplete(const ChunkedList<CaptionSegment>& segments, bool backendCanRun);
// Why missing translations cannot be retried with this back end; none when nothing is missing.
std::optional<RetryBlockedStatus> retryBlockedStatus(bool hasIncomplete, std::string_view backend);

// The translation status line: the back end's problem, else the store's own message, else the progress.
std::string statusText(std::string_view backend, std::string_view target,
                       const ChunkedList<CaptionSegment>& committedSegments, std::string_view statusMessage,
                       bool isGhostTranslating, bool isTranslating, bool includeProgress = true);

}  // namespace TranslationPresentationBuilder

}  // namespace lumenvale
