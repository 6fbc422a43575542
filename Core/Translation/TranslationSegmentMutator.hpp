#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Caption/CaptionSegment.hpp"
#include "Core/Runtime/ChunkedList.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// The one writer of the translation fields of committed segments. Works on the caller's copy of the committed
// list and edits only the segments it changes, so untouched chunks stay shared with the caption engine's list.
namespace TranslationSegmentMutator {

using SegmentList = ChunkedList<CaptionSegment>;

// Index of the first segment with neither a translation nor an error.
std::optional<std::size_t> nextPendingIndex(const SegmentList& segments);

// The result segment gets the text, the unit's other segments the empty text; every segment of the unit gets the
// unit's identity and loses its error. Returns whether any segment was written.
bool applySuccess(const Uuid& translationUnitID, const std::vector<Uuid>& segmentIDs, const Uuid& resultSegmentID,
                  const std::string& translatedText, SegmentList& segments);

// Every segment of the unit gets the error and the unit's identity; translations are left as they are.
bool applyFailure(const Uuid& translationUnitID, const std::vector<Uuid>& segmentIDs, const Uuid& resultSegmentID,
                  const std::string& error, SegmentList& segments);

// Every segment becomes pending.
void clearResults(SegmentList& segments);

// Failed segments become pending; translated ones stay translated.
void clearErrors(SegmentList& segments);

// Failed segments whose error the predicate accepts become pending; `onClear` sees each as it was before.
bool clearErrors(SegmentList& segments, const std::function<bool(std::string_view)>& matching,
                 const std::function<void(const CaptionSegment&)>& onClear = {});

}  // namespace TranslationSegmentMutator

}  // namespace lumenvale
