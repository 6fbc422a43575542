#pragma once
#include <string>
#include <unordered_set>
#include <vector>

#include "Core/Caption/CaptionSegment.hpp"
#include "Core/Runtime/ChunkedList.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// The texts a live session produces from its caption segments, taken in reading order: committed segments, live
// leading sentences, soft captions, then the current partial. Pure functions, callable from any thread.
namespace SessionTranscriptBuilder {

// The segments a viewer sees, unchanged: everything not cleared, then the partial unless it is blank, cleared or
// the same segment as the last one already listed.
std::vector<CaptionSegment> visibleSourceSegments(const ChunkedList<CaptionSegment>& committedSegments,
                                                  const std::vector<CaptionSegment>& liveLeadingSentences,
                                                  const std::vector<CaptionSegment>& softCaptionSegments,
                                                  const CaptionSegment& currentPartial,
                                                  const std::unordered_set<Uuid>& clearedSegmentIDs);

// Trimmed source texts, blank ones dropped, one a line.
std::string sourceText(const std::vector<CaptionSegment>& segments);
// Trimmed translations, empty ones dropped (a unit's other segments hold the empty string), one a line.
std::string translationText(const std::vector<CaptionSegment>& segments);
// One block a segment, source above translation, blocks separated by a blank line.
std::string bilingualText(const std::vector<CaptionSegment>& segments);

// The whole session, cleared segments included: the transcript keeps everything said. The partial is left out when
// it is blank or is the last committed segment still being shown.
std::string sourceText(const ChunkedList<CaptionSegment>& committedSegments,
                       const std::vector<CaptionSegment>& liveLeadingSentences,
                       const std::vector<CaptionSegment>& softCaptionSegments, const CaptionSegment& currentPartial);
// As sourceText, with each committed segment's translation under it; empty when nothing committed was translated.
std::string bilingualText(const ChunkedList<CaptionSegment>& committedSegments,
                          const std::vector<CaptionSegment>& liveLeadingSentences,
                          const std::vector<CaptionSegment>& softCaptionSegments, const CaptionSegment& currentPartial);

}  // namespace SessionTranscriptBuilder

}  // namespace lumenvale
