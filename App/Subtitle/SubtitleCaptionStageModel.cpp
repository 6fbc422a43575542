/*
 * Decides what the caption area shows from a display frame and the caption settings. The static
 * functions keep no state: hasCaptionOutput separates frames with something to draw from empty
 * ones, captionEmptyPresentation picks what stands in for the captions, and branchKey turns both
 * answers into a name. An instance remembers the last such name and the last presentation, so that
 * recordRender can log a change of branch and presentationShown can skip repeats.
 * captionContentRevision condenses a frame into one number for comparing caption content.
 */
#include "App/Subtitle/SubtitleCaptionStageModel.hpp"

#include <functional>

#include "App/Session/Shared/LiveCaptionUserMessages.hpp"
#include "Core/Log/LumenvaleLog.hpp"
#include "Core/Text/UnicodeText.hpp"

namespace lumenvale {

namespace {

// 64-bit FNV-1a over the fed values, each with its length so that neighbouring texts cannot run together.
class CaptionStageRevisionHasher {
public:
    // Each byte is xored in before the multiplication, the order that makes this FNV-1a and not
    // FNV-1. A size of zero leaves the hash as it was.
    void bytes(const void* data, std::size_t size) {
        const auto* byte = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            hash_ ^= byte[i];
            hash_ *= 1099511628211ull;
        }
    }
    // Feeds the eight bytes in the machine's own byte order, so equal values can hash differently
    // on machines of another endianness.
    void number(std::uint64_t value) { bytes(&value, sizeof value); }
    void text(std::string_view value) {
        // The length goes in first: without it, "ab" followed by "c" would feed the same bytes as
        // "a" followed by "bc".
        number(value.size());
        bytes(value.data(), value.size());
    }
    void uuid(const Uuid& id) { text(id.uuidString()); }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 14695981039346656037ull;
};

}  // namespace

// The preview translation is trimmed first, so blanks alone do not count, while the recognition
// notice counts as soon as it is non-empty. A partial row counts by its presence, whatever its
// text.
bool SubtitleCaptionStageModel::hasCaptionOutput(const LiveCaptionDisplayFrame& frame) {
    return !frame.sourceTextTail.empty() || !frame.liveTailRows.empty() || frame.livePartialRow.has_value() ||
           !frame.translationTail.empty() || !UnicodeText::trimmed(frame.ghostTranslationText).empty() ||
           !frame.recognitionNotice.empty();
}

std::optional<SubtitleCaptionStageModel::CaptionEmptyPresentation> SubtitleCaptionStageModel::captionEmptyPresentation(
    const LiveCaptionDisplayFrame& frame) {
    if (hasCaptionOutput(frame)) return std::nullopt;
    // Tested before the phase, so a stopping session with this message still gets a presentation,
    // although its phase alone gives none.
    if (LiveCaptionUserMessages::isSilentMessage(frame.statusMessage)) return CaptionEmptyPresentation::silent;
    switch (frame.sessionPhase) {
        case LiveSessionPhase::idle:
        case LiveSessionPhase::failed:
            return CaptionEmptyPresentation::idle;
        // The capture already keeps what is heard while the recogniser gets ready: asking for sound would be wrong.
        case LiveSessionPhase::preparing:
        case LiveSessionPhase::loading:
            return CaptionEmptyPresentation::preparing;
        case LiveSessionPhase::listening:
            return frame.soundHeard ? CaptionEmptyPresentation::hearing : CaptionEmptyPresentation::checking;
        case LiveSessionPhase::stopping:
            return std::nullopt;
    }
    return std::nullopt;
}

std::string_view SubtitleCaptionStageModel::branchKey(const LiveCaptionDisplayFrame& frame) {
    // Output is tested first because captionEmptyPresentation returns none both for a frame with
    // output and for a stopping one without; this keeps "content" apart from "clear".
    if (hasCaptionOutput(frame)) return "content";
    const auto presentation = captionEmptyPresentation(frame);
    if (!presentation) return "clear";
    switch (*presentation) {
        case CaptionEmptyPresentation::idle:
            return "empty-idle";
        case CaptionEmptyPresentation::preparing:
            return "empty-preparing";
        case CaptionEmptyPresentation::checking:
            return "empty-checking";
        case CaptionEmptyPresentation::hearing:
            return "empty-hearing";
        case CaptionEmptyPresentation::silent:
            return "empty-silent";
    }
    return "clear";
}

bool SubtitleCaptionStageModel::showsStoppingPill(const LiveCaptionDisplayFrame& frame) {
    return frame.sessionPhase == LiveSessionPhase::stopping;
}

SubtitleLayoutMode SubtitleCaptionStageModel::layoutMode(const SubtitleCaptionSettingsViewState& state) {
    return state.subtitleLayoutMode == SubtitleLayoutMode::bilingualCompare && state.translationEnabled
               ? SubtitleLayoutMode::bilingualCompare
               : SubtitleLayoutMode::lyrics;
}

// The caption order matters only in the lyrics layout; bilingual comparison ignores
// swapCaptionOrder.
SubtitleCaptionStageModel::CaptionShape SubtitleCaptionStageModel::captionShape(
    const SubtitleCaptionSettingsViewState& state) {
    // Must come before the layout test: layoutMode also answers lyrics when translation is off,
    // which would lead to a shape with a translation line.
    if (!state.translationEnabled) return CaptionShape::sourceOnly;
    if (layoutMode(state) == SubtitleLayoutMode::bilingualCompare) return CaptionShape::bilingualCompare;
    return state.swapCaptionOrder ? CaptionShape::lyricsTranslationOnTop : CaptionShape::lyricsSourceOnTop;
}

// The cost stays fixed because only the ends of the source tail and the last translation line are
// read. A change to a source row between the ends reaches the hash only through sourceRevision or
// the row count, and one to an earlier translation line only through translationRevision or the
// line count.
std::uint64_t SubtitleCaptionStageModel::captionContentRevision(const LiveCaptionDisplayFrame& frame) {
    CaptionStageRevisionHasher hasher;
    hasher.number(static_cast<std::uint64_t>(frame.sourceRevision));
    hasher.number(frame.sourceTextTail.size());
    if (!frame.sourceTextTail.empty()) {
        // Together with the count, the ids of the first and last rows mark which stretch of the
        // transcript the tail covers.
        hasher.uuid(frame.sourceTextTail.front().id);
        const LiveCaptionDisplaySegment& last = frame.sourceTextTail.back();
        hasher.uuid(last.id);
        hasher.text(last.sourceText);
        hasher.text(last.translatedText);
        hasher.number(static_cast<std::uint64_t>(last.revision));
    }
    if (frame.livePartialRow) {
        hasher.uuid(frame.livePartialRow->id);
        hasher.text(frame.livePartialRow->sourceText);
        hasher.number(static_cast<std::uint64_t>(frame.livePartialRow->revision));
    }
    hasher.number(static_cast<std::uint64_t>(frame.translationRevision));
    hasher.number(frame.translationTail.size());
    if (frame.translationTail.empty()) {
        hasher.number(0);
    } else {
        // A present line feeds 1 before its text and an absent one feeds 0, so an empty last line
        // does not look like no line.
        hasher.number(1);
        hasher.text(frame.translationTail.back());
    }
    hasher.text(frame.ghostTranslationText);
    hasher.text(frame.ghostTranslationSourceText);
    hasher.text(frame.translationStatus.text);
    hasher.text(frame.recognitionNotice);
    return hasher.value();
}

SrgbColor SubtitleCaptionStageModel::color(std::uint32_t hex) {
    // The highest of the three bytes becomes the first component, and bits above the low 24 are
    // ignored. For example, 0xFF8000 splits into 255, 128 and 0, which gives 1.0, about 0.502 and
    // 0.0.
    return {((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0};
}

SrgbColor SubtitleCaptionStageModel::sourcePrimaryColor(const SubtitleCaptionSettingsViewState& state) {
    return color(state.sourceFontColorHex);
}

SrgbColor SubtitleCaptionStageModel::translationPrimaryColor(const SubtitleCaptionSettingsViewState& state) {
    return color(state.translationFontColorHex);
}

void SubtitleCaptionStageModel::recordRender(const LiveCaptionDisplayFrame& frame,
                                             const SubtitleCaptionSettingsViewState& state) {
    display_.captionStageRenders += 1;
    // Exactly one shape counter goes up for each render, chosen in the same order as in
    // captionShape; both lyrics orders share a counter.
    if (!state.translationEnabled) {
        display_.captionStageSourceOnlyRenders += 1;
    } else if (layoutMode(state) == SubtitleLayoutMode::bilingualCompare) {
        display_.captionStageBilingualCompareRenders += 1;
    } else {
        display_.captionStageLyricsRenders += 1;
    }
    const std::string key(branchKey(frame));
    // Compared before the new key is stored below, since the log line needs the old name as well.
    if (lastBranchKey_ && *lastBranchKey_ != key) {
        LumenvaleLog::ui().notice([&] {
            return "caption stage: branch " + *lastBranchKey_ + " → " + key +
                   " (tail=" + std::to_string(frame.sourceTextTail.size()) +
                   " liveTail=" + std::to_string(frame.liveTailRows.size()) +
                   " partial=" + (frame.livePartialRow ? "1" : "0") +
                   " trans=" + std::to_string(frame.translationTail.size()) +
                   " phase=" + std::string(toString(frame.sessionPhase)) + ")";
        });
    }
    lastBranchKey_ = key;
}

void SubtitleCaptionStageModel::presentationShown(std::optional<CaptionEmptyPresentation> presentation) {
    // The outer optional is empty until the first call, and the inner one is empty when no
    // presentation is shown. A first call with none is therefore recorded and not taken for a
    // repeat.
    if (lastPresentation_ && *lastPresentation_ == presentation) return;
    lastPresentation_ = presentation;
    // Idle, silent and no presentation end the pulse. A step from checking to hearing keeps it
    // true throughout.
    checkingPulse_ = presentation == CaptionEmptyPresentation::checking ||
                     presentation == CaptionEmptyPresentation::hearing ||
                     presentation == CaptionEmptyPresentation::preparing;
}

}  // namespace lumenvale
