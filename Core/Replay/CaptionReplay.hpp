#pragma once
#include <string>
#include <vector>

#include "Core/Caption/CaptionCore.hpp"
#include "Core/Caption/CaptionSegment.hpp"
#include "Core/Caption/EngineCapabilities.hpp"
#include "Core/Caption/Logs/ASREventRecord.hpp"
#include "Core/Replay/ArenaTimelineExport.hpp"

namespace lumenvale {

// Reruns the caption engine over a recorded recogniser event log on a virtual clock: a fresh core, the recorded
// times reproduced, its delayed flushes fired at the virtual moments they fall due (before the event that
// follows them) and the pending ones drained at the end. No input or output.
namespace CaptionReplay {

struct Output {
    std::vector<std::string> committedLines;  // source text + freeze marker, in commit order
    std::vector<std::string> liveLines;       // live leading sentences, soft captions, then the trimmed tail
    int lockCount = 0;
    int finalCount = 0;
    std::vector<std::string> segmentTimings;  // one line per committed segment, times after the first record
    std::vector<CaptionSegment> segments;
    ArenaTimelineExport::WordEventMap wordEvents;

    // The committed lines, then "-- live --" and the live lines when there are any, joined by "\n".
    std::string transcript() const;
};

// `records` in replay order (as the log reader returns them); records holding no event are skipped.
Output run(const std::vector<ASREventRecord>& records, const CaptionCore::Config& config,
           const EngineCapabilities& caps);

// "+%.2f" of (time − t0), or "—" for no time.
std::string offsetText(std::optional<double> time, double t0);

// 「text」 firstSeen=… committed=… 改写=n  词: word@… word@…  (times by offsetText; no words without an entry)
std::string timingLine(const CaptionSegment& segment, const ArenaTimelineExport::WordEventMap& wordEvents, double t0);

}  // namespace CaptionReplay

}  // namespace lumenvale
