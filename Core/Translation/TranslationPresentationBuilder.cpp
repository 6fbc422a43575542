/*
 * Derives display lines, counts, retry permissions and status messages from the translation fields
 * of the segments. The small predicates at the top define the states, and the counting and
 * yes-or-no functions apply them to a whole list. statusText and retryBlockedStatus then choose a
 * single message by testing conditions in a fixed order, where the first match wins. Nothing is
 * cached, so each call reflects the segments as passed in.
 */
#include "Core/Translation/TranslationPresentationBuilder.hpp"

#include <algorithm>

#include "Core/Text/CoreTranslationCatalog.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Core/Translation/LocalizedFormat.hpp"
#include "Core/Translation/TranslationSupport.hpp"

namespace lumenvale {
namespace TranslationPresentationBuilder {
namespace {

// A failed segment is not pending, yet it is incomplete as long as it has no translation; a
// present but empty translation is neither pending nor incomplete.
bool isPending(const CaptionSegment& segment) { return !segment.translatedText && !segment.translationError; }
bool isFailed(const CaptionSegment& segment) { return segment.translationError.has_value(); }
bool isIncomplete(const CaptionSegment& segment) { return !segment.translatedText; }
// Leaves out the empty strings held by the other segments of a unit, so a unit of three segments
// counts once.
bool isTranslatedWithOutput(const CaptionSegment& segment) {
    return segment.translatedText && !segment.translatedText->empty();
}

template <class Test>
std::size_t countOf(const ChunkedList<CaptionSegment>& segments, Test test) {
    return static_cast<std::size_t>(std::count_if(segments.begin(), segments.end(), test));
}

}  // namespace

ChunkedList<std::string> visibleTranslations(const ChunkedList<CaptionSegment>& segments,
                                             const std::unordered_set<Uuid>& clearedSegmentIDs) {
    ChunkedList<std::string> lines;
    for (const CaptionSegment& segment : segments) {
        // Clearing goes by the segment that holds the text: hiding only the other segments of a
        // unit leaves its line visible.
        if (!segment.translatedText || clearedSegmentIDs.contains(segment.id)) continue;
        const std::string_view line = UnicodeText::trimmed(*segment.translatedText);
        if (!line.empty()) lines.push_back(std::string(line));
    }
    return lines;
}

std::string visibleGhostText(std::string_view ghostText, bool softTranslationEnabled) {
    return softTranslationEnabled ? std::string(UnicodeText::trimmed(ghostText)) : std::string();
}

std::string flow(const std::vector<std::string>& translations) {
    std::string out;
    for (const std::string& translation : translations) {
        // Compares addresses to recognise the first element, so a space follows it even when it is
        // empty. front() is not reached for an empty vector, because the loop body does not run.
        if (&translation != &translations.front()) out.push_back(' ');
        out += translation;
    }
    return out;
}

bool hasFailures(const ChunkedList<CaptionSegment>& segments) {
    return std::any_of(segments.begin(), segments.end(), isFailed);
}

bool hasIncomplete(const ChunkedList<CaptionSegment>& segments) {
    return std::any_of(segments.begin(), segments.end(), isIncomplete);
}

bool shouldSurfaceStatusAlongsideOutput(const ChunkedList<CaptionSegment>& segments) {
    return hasIncomplete(segments);
}

std::size_t pendingCount(const ChunkedList<CaptionSegment>& segments) { return countOf(segments, isPending); }

std::size_t translatedCount(const ChunkedList<CaptionSegment>& segments) {
    return countOf(segments, isTranslatedWithOutput);
}

bool backendCanRun(std::string_view backend, std::string_view /*target*/) {
    return TranslationSupport::isApertiumBackend(backend);
}

// The parameter hides the function of the same name; callers pass in the answer they already have.
bool canRetryFailures(const ChunkedList<CaptionSegment>& segments, bool backendCanRun) {
    return backendCanRun && hasFailures(segments);
}

// Wider than canRetryFailures, as it also covers segments that are still waiting and have no
// error.
bool canRetryIncomplete(const ChunkedList<CaptionSegment>& segments, bool backendCanRun) {
    return backendCanRun && hasIncomplete(segments);
}

// The disabled back end is tested before the others so that the advice is to switch translation
// on. Any back end that is neither disabled nor Apertium is reported by its display name.
std::optional<RetryBlockedStatus> retryBlockedStatus(bool hasIncomplete, std::string_view backend) {
    if (!hasIncomplete) return std::nullopt;
    if (TranslationSupport::isDisabledBackend(backend)) {
        return RetryBlockedStatus{coreLocalized("请先开启离线翻译后再补齐译文"),
                                  coreLocalized("请先开启离线翻译后再补齐译文。")};
    }
    if (TranslationSupport::isApertiumBackend(backend)) {
        const std::string& message = TranslationSupport::apertiumOfflineUnsupportedMessage();
        // The status line gets the same message with a full stop added.
        return RetryBlockedStatus{message, message + "。"};
    }
    const std::string name = TranslationSupport::backendDisplayName(backend);
    return RetryBlockedStatus{localizedFormat(coreLocalized("%@翻译尚未接入"), {name}),
                              localizedFormat(coreLocalized("%@翻译尚未接入，请切换到离线翻译。"), {name})};
}

std::string statusText(std::string_view backend, std::string_view target,
                       const ChunkedList<CaptionSegment>& committedSegments, std::string_view statusMessage,
                       bool isGhostTranslating, bool isTranslating, bool includeProgress) {
    if (TranslationSupport::isDisabledBackend(backend)) return {};
    // A back end that cannot run hides all other messages, including the caller's own.
    if (auto status = TranslationSupport::backendStatus(backend, target); !status.isRunnable) {
        return std::move(status.detail);
    }
    // Placed before the includeProgress test, so a stored message shows even when progress is not
    // wanted.
    if (!statusMessage.empty()) return std::string(statusMessage);
    if (!includeProgress) return {};
    if (isTranslating) return coreLocalized("正在翻译…");
    // Pending work outranks the preview: with two segments waiting and a preview running, the line
    // reports 2 waiting. This counts segments, while the finished count further down leaves out
    // empty translations. The cast is needed because an unsigned size converts equally well to
    // several LocalizedFormatValue constructors.
    if (const std::size_t pending = pendingCount(committedSegments); pending > 0) {
        return localizedFormat(coreLocalized("还有 %lld 句等待翻译"), {static_cast<long long>(pending)});
    }
    if (isGhostTranslating) return coreLocalized("正在预翻译稳定候选句…");
    if (committedSegments.empty()) return coreLocalized("等待句子稳定后开始翻译");
    if (const std::size_t translated = translatedCount(committedSegments); translated > 0) {
        return localizedFormat(coreLocalized("已完成 %lld 句翻译"), {static_cast<long long>(translated)});
    }
    // Reached when nothing is pending and no segment has output, for example when all of them
    // failed.
    return coreLocalized("等待下一句");
}

}  // namespace TranslationPresentationBuilder
}  // namespace lumenvale
