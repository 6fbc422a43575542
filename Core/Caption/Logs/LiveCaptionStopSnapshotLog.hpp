#pragma once
#include <string>
#include <vector>

#include "Core/Caption/CaptionSegment.hpp"
#include "Core/Diagnostics/LiveCaptionStopSnapshot.hpp"

namespace lumenvale {

// Builds the units of the stop snapshot and its three texts. Pure, any thread.
namespace LiveCaptionStopSnapshotLog {

// The visible sentence at `index`: texts trimmed and kept whole, with counts and hashes.
LiveCaptionStopSnapshot::Unit unit(int index, const CaptionSegment& segment);

// The non-empty sources, one a line.
std::string sourceText(const std::vector<LiveCaptionStopSnapshot::Unit>& units);
// The present translations, one a line.
std::string translationText(const std::vector<LiveCaptionStopSnapshot::Unit>& units);
// One block a unit (source line, then translation line, whichever is not empty), blocks apart by a blank line.
std::string bilingualText(const std::vector<LiveCaptionStopSnapshot::Unit>& units);

// Fills the snapshot's units from the visible sentences, then its three texts and its source and translation tail
// counts.
void fillUnits(LiveCaptionStopSnapshot& snapshot, const std::vector<CaptionSegment>& visible);

}  // namespace LiveCaptionStopSnapshotLog

}  // namespace lumenvale
