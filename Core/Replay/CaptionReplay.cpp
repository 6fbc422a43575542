/*
 * Feeds recorded recogniser events through a temporary CaptionCore and turns what its observable
 * state holds at the end into plain text and copied data. Time moves only when the loop in run()
 * advances the timer service, so the result depends on the records, config and capabilities rather
 * than on the wall clock. The core's state is read after the last timer has fired, and the
 * committed segments then feed timingLine() and the transcript lines.
 */
#include "Core/Replay/CaptionReplay.hpp"

#include <charconv>
#include <limits>

#include "Core/Text/UnicodeText.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"

namespace lumenvale::CaptionReplay {

// 12.5 against a t0 of 10 gives "+2.50". The buffer holds any finite double in fixed notation,
// whose integer part can run to 309 digits.
std::string offsetText(std::optional<double> time, double t0) {
    if (!time) return "—";
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, *time - t0, std::chars_format::fixed, 2);
    if (result.ec != std::errc()) return "—";
    return "+" + std::string(buffer, result.ptr);
}

std::string timingLine(const CaptionSegment& segment, const ArenaTimelineExport::WordEventMap& wordEvents, double t0) {
    std::string line = "「" + segment.sourceText + "」 firstSeen=" + offsetText(segment.firstSeenAt, t0) +
                       " committed=" + offsetText(segment.committedAt, t0) +
                       " 改写=" + std::to_string(segment.revisionCount) + "  词: ";
    // A segment with no entry still gets its line, which then ends after the "词: " label.
    if (const auto entry = wordEvents.find(segment.id); entry != wordEvents.end()) {
        bool first = true;
        for (const auto& word : entry->second) {
            if (!first) line += ' ';
            first = false;
            line += word.word + "@" + offsetText(word.firstSeenAt, t0);
        }
    }
    return line;
}

std::string Output::transcript() const {
    // The views borrow from the member strings, which outlive this local list; only the final text
    // is copied.
    std::vector<std::string_view> lines(committedLines.begin(), committedLines.end());
    if (!liveLines.empty()) {
        lines.push_back("-- live --");
        lines.insert(lines.end(), liveLines.begin(), liveLines.end());
    }
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

Output run(const std::vector<ASREventRecord>& records, const CaptionCore::Config& config,
           const EngineCapabilities& caps) {
    // The virtual clock counts on the records' own time base; its monotonic side is the core's "now".
    const double t0 = records.empty() ? 0.0 : records.front().t;
    // Starting both sides of the clock at the first record's time makes the core's "now" directly
    // comparable with the record times.
    VirtualClock clock{t0, t0};
    ManualTimerService timers{clock};
    Output output;
    {
        CaptionCore core([config] { return config; }, [caps] { return caps; },
                         [&clock] { return clock.monotonicNow(); }, CaptionCore::scheduler(timers));
        for (const auto& record : records) {
            const auto event = record.asEvent();
            if (!event) continue;
            // Advancing first lets flushes due by this record's time run before the core sees the
            // event; the other order would let the event change state those flushes should have
            // found.
            timers.advanceTo(record.t);
            core.ingest(*event);
        }
        while (const auto due = timers.nextDeadline()) timers.advanceTo(*due);

        for (const auto& segment : core.liveLeadingSentences.get()) output.liveLines.push_back(segment.sourceText);
        for (const auto& segment : core.softCaptionSegments.get()) output.liveLines.push_back(segment.sourceText);
        const auto& partial = core.currentPartial.get();
        const auto& committed = core.committedSegments.get();
        const std::string_view tail = UnicodeText::trimmed(partial.sourceText);
        // A partial bearing the id of the last committed segment is already in the committed
        // lines, so listing it again would duplicate the text.
        if (!tail.empty() && (committed.empty() || committed.back().id != partial.id)) {
            output.liveLines.emplace_back(tail);
        }

        output.lockCount = core.lockCount.get();
        output.finalCount = core.finalCount.get();
        // Results are copied into output, declared outside this block, because the core and its
        // state end with the block.
        output.segments = committed.toVector();
        output.wordEvents = core.wordEvents();
    }
    for (const auto& segment : output.segments) {
        output.segmentTimings.push_back(timingLine(segment, output.wordEvents, t0));
        output.committedLines.push_back(segment.sourceText + std::string(markerSuffix(segment.freezeKind)));
    }
    return output;
}

}  // namespace lumenvale::CaptionReplay
