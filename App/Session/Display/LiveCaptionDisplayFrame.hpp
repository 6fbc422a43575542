#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Session/Shared/LiveSessionPhase.hpp"
#include "App/Session/Display/LiveCaptionDisplaySegment.hpp"
#include "App/Session/Shared/SubtitleTranslationStatusViewState.hpp"
#include "Core/Runtime/ChunkedList.hpp"

namespace lumenvale {

// Posted, without payload, each time the display store publishes a new frame.
inline constexpr std::string_view liveCaptionFramePublished = "LumenvaleLiveCaptionFramePublished";

// Everything the subtitle window shows of the live captions, as one immutable value. The row lists that grow for
// the whole session share their chunks with the display cache, so a frame costs a pointer per group of chunks.
struct LiveCaptionDisplayFrame {
    int sourceRevision = 0;       // changes with any source-side row
    int translationRevision = 0;  // changes with the committed translations
    ChunkedList<LiveCaptionDisplaySegment> sourceTextTail;  // every committed, not cleared, non-blank row
    std::vector<LiveCaptionDisplaySegment> liveTailRows;
    ChunkedList<LiveCaptionDisplaySegment> mergedBilingualSourceTail;
    std::vector<LiveCaptionDisplaySegment> mergedBilingualLiveTailRows;
    std::optional<LiveCaptionDisplaySegment> livePartialRow;
    ChunkedList<std::string> translationTail;
    std::string ghostTranslationText;
    std::string ghostTranslationSourceText;
    std::string statusMessage;
    // A notice below the captions while the session listens (the recogniser skipped ahead); empty otherwise.
    std::string recognitionNotice;
    // The listening session has heard sound (a level that counts as sound), speech or not.
    bool soundHeard = false;
    LiveSessionPhase sessionPhase = LiveSessionPhase::idle;
    SubtitleTranslationStatusViewState translationStatus;

    // The frame held before the first refresh: nothing to show, idle, with the idle title as status line.
    static const LiveCaptionDisplayFrame& empty();

    // Compares the revisions, ghost texts, status line, phase and translation status, never the rows: every change
    // of a row comes with a new revision, and a comparison must not grow with the session.
    friend bool operator==(const LiveCaptionDisplayFrame& a, const LiveCaptionDisplayFrame& b);
};

}  // namespace lumenvale
