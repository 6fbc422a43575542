/*
 * Turns one analyser result into the records kept for diagnostics, without changing the result or
 * holding state between calls. reconcileCandidate measures the plain text once and adds the run
 * figures it is given; summaryRecord then copies those measures, so both records agree on them.
 * rawRecord takes a separate path from the result itself: it expands the runs and alternatives
 * through rawRuns and writes the whole value out as text through the describe functions. Engine
 * figures in these records come from the snapshot passed in, so one snapshot should serve all the
 * records of a result.
 */
#include "App/Speech/SpeechAnalyzerResultRecords.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "App/Speech/SpeechAnalyzerTranscriber.hpp"
#include "Core/Speech/RecogniserText.hpp"
#include "Core/Text/UnicodeText.hpp"

namespace lumenvale::SpeechAnalyzerResultRecords {

namespace {

using RawRecord = RecogniserRawResultRecord;

// Type names written out by hand, so renaming a type does not change them. They fill the type
// fields of the raw record, and this one also opens the description of a result.
constexpr std::string_view resultTypeName = "lumenvale::SpeechTranscriptionResult";
constexpr std::string_view textTypeName = "std::vector<lumenvale::SpeechTranscriptionRun>";
constexpr std::string_view note =
    "Apple SpeechTranscriber.Result expanded before Lumenvale partial coalescing, boundary/freeze, translation, and "
    "history processing. schemaVersion 2 adds per-run transcriptionConfidence + n-best alternatives (requested only "
    "when raw diagnostics active). The analyser's private internals cannot be read, so this record holds every "
    "public field Lumenvale can read plus debug and reflection summaries.";

// Audio times of the analyser's clock as the platform's rational times: milliseconds, the timescale every audio
// time of a session uses. A time that is not finite has no rational form and is written as the invalid time.
constexpr std::int32_t timescale = 1000;

// The default, value 0 with scale 0, is the invalid time; a real time of zero seconds has scale
// 1000 instead, so readers must look at the scale before the value.
struct RationalTime {
    std::int64_t value = 0;
    std::int32_t scale = 0;
};

// Rounds to the nearest millisecond: 1.25 s becomes 1250 over 1000. The bound of 9.2e15 s keeps
// the product at or below 9.2e18, just under the 64-bit maximum of about 9.22e18, since llround
// has no defined result beyond it.
RationalTime rational(double seconds) {
    if (!std::isfinite(seconds) || std::fabs(seconds) > 9.2e15) return {};
    return {std::llround(seconds * timescale), timescale};
}

// Nothing stands for infinity and NaN, so the optional fields filled through here hold finite
// numbers or stay empty.
std::optional<double> finite(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// MARK: Reflection: the result's values written out as their types and stored fields.

std::string number(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // The shortest form that reads back as the same double takes at most 24 characters, so 32 is
    // enough. to_chars writes no terminating zero, which is why the string is built up to
    // result.ptr.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Quotes and escapes a text so that a description stays on one line and the text's end is clear
// even when it contains quotes.
std::string literal(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned>(c));
                    out += escape;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

std::string describe(const SpeechAudioTimeRange& range) {
    return "lumenvale::SpeechAudioTimeRange(start: " + number(range.start) + ", end: " + number(range.end) + ")";
}

// Absent optionals read nil and present ones are wrapped, so a confidence of 0 shows as
// Optional(0) and cannot be mistaken for none.
std::string describe(const SpeechTranscriptionRun& run) {
    std::string text = "lumenvale::SpeechTranscriptionRun(text: " + literal(run.text) + ", audioTimeRange: ";
    text += run.audioTimeRange ? "Optional(" + describe(*run.audioTimeRange) + ")" : "nil";
    text += ", confidence: ";
    text += run.confidence ? "Optional(" + number(*run.confidence) + ")" : "nil";
    return text + ")";
}

// The element's writer is a parameter because strings need literal and runs need describe. Callers
// wrap it in a lambda, as the overloaded name describe alone would not let the compiler deduce
// Describe.
template <class T, class Describe>
std::string describeList(const std::vector<T>& list, Describe describeElement) {
    std::string text = "[";
    for (std::size_t index = 0; index < list.size(); ++index) {
        if (index > 0) text += ", ";
        text += describeElement(list[index]);
    }
    return text + "]";
}

std::string describeRuns(const std::vector<SpeechTranscriptionRun>& runs) {
    return describeList(runs, [](const SpeechTranscriptionRun& run) { return describe(run); });
}

std::string describeAlternatives(const std::vector<std::string>& alternatives) {
    return describeList(alternatives, [](const std::string& text) { return literal(text); });
}

// A final result with the single run "hi", untimed and without confidence or alternatives, ends in
// alternatives: [], isFinal: true. The fields are listed by hand, so a field added to the result
// has to be added here and in mirrorChildren to show up.
std::string describe(const SpeechTranscriptionResult& result) {
    return std::string(resultTypeName) + "(runs: " + describeRuns(result.runs) +
           ", alternatives: " + describeAlternatives(result.alternatives) +
           ", isFinal: " + (result.isFinal ? "true" : "false") + ")";
}

// An alternative reading is plain text: one run without attributes, none when it is empty.
std::vector<SpeechTranscriptionRun> alternativeRuns(const std::string& alternative) {
    if (alternative.empty()) return {};
    return {SpeechTranscriptionRun{alternative, std::nullopt, std::nullopt}};
}

// Counts the runs that came with a range, even one whose times are not finite and whose seconds
// were therefore left empty.
std::int64_t countTimed(const std::vector<RawRecord::Run>& runs) {
    std::int64_t count = 0;
    for (const auto& run : runs) count += run.hasAudioTimeRange ? 1 : 0;
    return count;
}

std::int64_t characters(std::string_view text) { return static_cast<std::int64_t>(UnicodeText::characterCount(text)); }
std::int64_t words(std::string_view text) { return static_cast<std::int64_t>(RecogniserText::wordCount(text)); }

}  // namespace

// The limit bounds only the kept part; the marker comes on top, so the returned text can be longer
// than the limit. With a cutCount of 3 it ends in …<truncated 3 chars>.
std::string truncated(std::string_view text, std::size_t limit) {
    const auto cut = RecogniserText::cutAfterCharacters(text, limit);
    if (cut.cutCount == 0) return std::string(text);
    return std::string(cut.kept) + "\u2026<truncated " + std::to_string(cut.cutCount) + " chars>";
}

// Gives one entry per run in the same order, untimed runs included, so positions and counts still
// match the result.
std::vector<RecogniserResultMapping::RunTiming> runTimings(const SpeechTranscriptionResult& result) {
    std::vector<RecogniserResultMapping::RunTiming> timings;
    timings.reserve(result.runs.size());
    for (const auto& run : result.runs) {
        RecogniserResultMapping::RunTiming timing;
        // Start and end are taken together or not at all: a range from 1.5 to infinity leaves both
        // unset, while the run's confidence is still passed on.
        if (run.audioTimeRange && std::isfinite(run.audioTimeRange->start) && std::isfinite(run.audioTimeRange->end)) {
            timing.audioStart = run.audioTimeRange->start;
            timing.audioEnd = run.audioTimeRange->end;
        }
        timing.confidence = run.confidence;
        timings.push_back(timing);
    }
    return timings;
}

// The run figures are copied from the aggregate and not checked against the text, so the caller
// must pass the aggregate of the same result.
RecogniserFinalReconcileCandidate reconcileCandidate(const std::string& text, bool isFinal, double receivedAt,
                                                     std::int64_t sequence,
                                                     const RecogniserResultMapping::RunAggregate& runs,
                                                     const AnalyzerEngineSnapshot& snapshot) {
    RecogniserFinalReconcileCandidate candidate;
    candidate.sequence = sequence;
    candidate.receivedAt = receivedAt;
    candidate.isFinal = isFinal;
    candidate.text = text;
    // The hash covers the whole text, so two long texts with the same cut preview can still be
    // told apart.
    candidate.textHash = RecogniserText::fnv1a64Hex(text);
    candidate.textPreview = truncated(text, textPreviewLimit);
    candidate.characterCount = characters(text);
    candidate.wordCount = words(text);
    candidate.runCount = runs.runCount;
    candidate.timedRunCount = runs.timedRunCount;
    candidate.confidenceRunCount = runs.confidenceRunCount;
    candidate.minConfidence = runs.minConfidence;
    candidate.avgConfidence = runs.avgConfidence;
    candidate.audioStartSeconds = runs.audioStart;
    candidate.audioEndSeconds = runs.audioEnd;
    candidate.latestAudioTimeSeconds = snapshot.latestAudioTime;
    candidate.requestedSpeechOptions = snapshot.requestedSpeechOptions;
    return candidate;
}

// Takes the measures from the candidate and adds what it lacks: the locale, the alternative count,
// the duration and the times mapped to the epoch.
RecogniserSummaryRecord summaryRecord(const RecogniserFinalReconcileCandidate& candidate,
                                      std::int64_t alternativeCount, const std::string& localeIdentifier,
                                      const AnalyzerEngineSnapshot& snapshot, bool pendingPartial) {
    RecogniserSummaryRecord record;
    record.sequence = candidate.sequence;
    record.receivedAt = candidate.receivedAt;
    record.localeIdentifier = localeIdentifier;
    record.isFinal = candidate.isFinal;
    record.characterCount = candidate.characterCount;
    // Bytes, not characters: a text of two Chinese characters has a utf8Count of 6.
    record.utf8Count = static_cast<std::int64_t>(candidate.text.size());
    record.wordCount = candidate.wordCount;
    record.runCount = candidate.runCount;
    record.timedRunCount = candidate.timedRunCount;
    record.confidenceRunCount = candidate.confidenceRunCount;
    record.minConfidence = candidate.minConfidence;
    record.avgConfidence = candidate.avgConfidence;
    record.alternativeCount = alternativeCount;
    record.audioStartSeconds = candidate.audioStartSeconds;
    record.audioEndSeconds = candidate.audioEndSeconds;
    if (candidate.audioStartSeconds && candidate.audioEndSeconds) {
        // An end before the start gives 0 here, whereas rawRuns keeps the negative difference.
        record.audioDurationSeconds = std::max(*candidate.audioEndSeconds - *candidate.audioStartSeconds, 0.0);
    }
    const double epoch = snapshot.audioEpoch;
    // An epoch of 0 or less counts as not set, and the mapped times stay empty. With an epoch of
    // 1000 and a start of 2.5, the mapped start is 1002.5.
    if (epoch > 0) {
        if (candidate.audioStartSeconds && std::isfinite(*candidate.audioStartSeconds)) {
            record.mappedStartEpochSeconds = epoch + *candidate.audioStartSeconds;
        }
        if (candidate.audioEndSeconds && std::isfinite(*candidate.audioEndSeconds)) {
            record.mappedEndEpochSeconds = epoch + *candidate.audioEndSeconds;
        }
    }
    record.latestAudioTimeSeconds = snapshot.latestAudioTime;
    record.revisionBeforeLumenvaleProcessing = snapshot.revision;
    record.pendingPartialBeforeLumenvaleProcessing = pendingPartial;
    record.textHash = candidate.textHash;
    record.textPreview = candidate.textPreview;
    record.requestedSpeechOptions = candidate.requestedSpeechOptions;
    return record;
}

// Expands runs in order; includeDebug adds each run's description, and audioEpoch follows the same
// rule as in summaryRecord.
std::vector<RawRecord::Run> rawRuns(const std::vector<SpeechTranscriptionRun>& runs, bool includeDebug,
                                    double audioEpoch) {
    std::vector<RawRecord::Run> result;
    result.reserve(runs.size());
    // Offsets are half-open and run on without gaps: runs "Hi " and "you" get 0 to 3 and 3 to 6.
    // They are sums of the runs' own counts, not positions looked up in the plain text.
    std::int64_t cursor = 0;
    for (const auto& source : runs) {
        RawRecord::Run run;
        run.index = static_cast<std::int64_t>(result.size());
        run.text = source.text;
        run.characterCount = characters(source.text);
        run.utf8Count = static_cast<std::int64_t>(source.text.size());
        run.wordCount = words(source.text);
        run.characterStart = cursor;
        run.characterEnd = cursor + run.characterCount;
        cursor = run.characterEnd;
        // The flag is kept apart from the value, so a confidence that was given but not finite
        // shows as present with an empty value.
        run.hasConfidence = source.confidence.has_value();
        if (source.confidence) run.confidence = finite(*source.confidence);
        run.hasAudioTimeRange = source.audioTimeRange.has_value();
        if (source.audioTimeRange) {
            const double start = source.audioTimeRange->start;
            const double end = source.audioTimeRange->end;
            // Not clamped, so the record shows what the analyser gave: 2.0 to 1.5 is written as
            // -0.5 s and -500 over 1000. If either end is not finite, the duration is not finite
            // either and becomes empty and invalid.
            const double duration = end - start;
            run.audioStartSeconds = finite(start);
            run.audioEndSeconds = finite(end);
            run.audioDurationSeconds = finite(duration);
            const auto startTime = rational(start);
            const auto endTime = rational(end);
            const auto durationTime = rational(duration);
            run.audioStartCMTimeValue = startTime.value;
            run.audioStartCMTimeScale = startTime.scale;
            run.audioEndCMTimeValue = endTime.value;
            run.audioEndCMTimeScale = endTime.scale;
            run.audioDurationCMTimeValue = durationTime.value;
            run.audioDurationCMTimeScale = durationTime.scale;
            if (audioEpoch > 0) {
                if (std::isfinite(start)) run.mappedStartEpochSeconds = audioEpoch + start;
                if (std::isfinite(end)) run.mappedEndEpochSeconds = audioEpoch + end;
            }
        }
        if (includeDebug) run.debugDescription = truncated(describe(source), runDescriptionLimit);
        result.push_back(std::move(run));
    }
    return result;
}

// Each value is cut separately, so a long list of runs cannot push the alternatives or isFinal out
// of the record.
std::vector<RawRecord::MirrorChild> mirrorChildren(const SpeechTranscriptionResult& result) {
    std::vector<RawRecord::MirrorChild> children = {
        {"runs", std::string(textTypeName), truncated(describeRuns(result.runs), childValueLimit)},
        {"alternatives", "std::vector<std::string>",
         truncated(describeAlternatives(result.alternatives), childValueLimit)},
        {"isFinal", "bool", result.isFinal ? "true" : "false"},
    };
    // Cuts from the end, so the order above decides which fields survive a smaller maximum.
    if (children.size() > maxMirrorChildren) children.resize(maxMirrorChildren);
    return children;
}

// plainText and isFinal come from the caller and fill the record's own fields, while the
// descriptions and mirror children show the result's own isFinal.
RawRecord rawRecord(const SpeechTranscriptionResult& result, const std::string& plainText, bool isFinal,
                    double receivedAt, std::int64_t sequence, const std::string& localeIdentifier,
                    const AnalyzerEngineSnapshot& snapshot, bool pendingPartial) {
    RawRecord record;
    record.sequence = sequence;
    record.receivedAt = receivedAt;
    record.localeIdentifier = localeIdentifier;
    record.runs = rawRuns(result.runs, true, snapshot.audioEpoch);
    const std::size_t kept = std::min(maxAlternatives, result.alternatives.size());
    for (std::size_t index = 0; index < kept; ++index) {
        const std::string& source = result.alternatives[index];
        RawRecord::Alternative alternative;
        alternative.index = static_cast<std::int64_t>(index);
        alternative.text = std::string(UnicodeText::trimmed(source));
        alternative.characterCount = characters(alternative.text);
        alternative.wordCount = words(alternative.text);
        // Built from the untrimmed source, unlike the text above: for " hi" the alternative counts
        // 2 characters and its run 3. An empty source gives no runs, so both run counts are 0.
        alternative.runs = rawRuns(alternativeRuns(source), false, snapshot.audioEpoch);
        alternative.runCount = static_cast<std::int64_t>(alternative.runs.size());
        alternative.timedRunCount = countTimed(alternative.runs);
        record.alternatives.push_back(std::move(alternative));
    }
    record.resultType = std::string(resultTypeName);
    record.resultDebugDescription = truncated(describe(result), resultDescriptionLimit);
    record.resultMirrorChildren = mirrorChildren(result);
    record.textType = std::string(textTypeName);
    record.textDebugDescription = truncated(describeRuns(result.runs), textDescriptionLimit);
    record.isFinal = isFinal;
    record.text = plainText;
    record.characterCount = characters(plainText);
    record.utf8Count = static_cast<std::int64_t>(plainText.size());
    record.wordCount = words(plainText);
    record.runCount = static_cast<std::int64_t>(record.runs.size());
    record.timedRunCount = countTimed(record.runs);
    // Counts all alternatives received, so it exceeds the size of the stored list when
    // maxAlternatives cut it.
    record.alternativeCount = static_cast<std::int64_t>(result.alternatives.size());
    // Filled by position, so the order here must follow the order of EngineState's fields;
    // swapping two numbers of the same type would compile unnoticed.
    record.engineState = RawRecord::EngineState{static_cast<std::int64_t>(snapshot.generation),
                                                snapshot.audioEpoch,
                                                snapshot.latestAudioTime,
                                                snapshot.segmentStart,
                                                snapshot.revision,
                                                pendingPartial,
                                                SpeechAnalyzerTranscriber::partialCoalesceWindowSeconds,
                                                SpeechAnalyzerTranscriber::analyzerInputChunkSeconds};
    record.requestedSpeechOptions = snapshot.requestedSpeechOptions;
    record.note = std::string(note);
    return record;
}

}  // namespace lumenvale::SpeechAnalyzerResultRecords
