#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Core/Caption/CaptionSegment.hpp"
#include "Core/Runtime/ChunkedList.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// The live session's plain-text transcript, the same text as SessionTranscriptBuilder::sourceText, built without
// walking the whole session each time: committed segments only grow during a session and their source text never
// changes once committed, so the committed part is kept between builds and only new segments and the live tail are
// trimmed and counted. A list that did not grow from the one seen last (a reset, a new session) is built afresh.
class LiveHistoryTextBuilder {
public:
    struct Text {
        std::string text;
        std::size_t characters = 0;  // graphemes
    };

    Text build(const ChunkedList<CaptionSegment>& committedSegments,
               const std::vector<CaptionSegment>& liveLeadingSentences,
               const std::vector<CaptionSegment>& softCaptionSegments, const CaptionSegment& currentPartial);

private:
    bool extends(const ChunkedList<CaptionSegment>& committedSegments) const;

    std::string committedText_;
    std::size_t committedCharacters_ = 0;
    std::size_t committedCount_ = 0;
    std::optional<Uuid> firstCommittedID_;
    std::optional<Uuid> lastCommittedID_;
};

}  // namespace lumenvale
