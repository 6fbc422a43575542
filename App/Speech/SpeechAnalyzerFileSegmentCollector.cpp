/*
 * Turns the analyser's results for one file into timed sentence segments. Each result passed to
 * add is trimmed, reported to the diagnostics, cut into sentence pieces and matched with its word
 * timings. Pieces of final results gather in accepted_, while a volatile result only replaces the
 * single fallback piece. Call finish once after the last add: it chooses between the two, moves
 * the segments out and removes duplicates.
 */
#include "App/Speech/SpeechAnalyzerFileSegmentCollector.hpp"

#include <algorithm>
#include <cmath>
#include <source_location>
#include <utility>

#include "Core/Caption/SentenceSegmenter.hpp"
#include "Core/Speech/RecogniserText.hpp"
#include "Core/Text/UnicodeText.hpp"

namespace lumenvale {

namespace {

constexpr std::size_t previewCharacters = 220;

// The ellipsis is added only when something was cut: a text of 220 characters stays as it is, one
// of 221 keeps 220 and gains the mark.
std::string preview(std::string_view text) {
    const auto cut = RecogniserText::cutAfterCharacters(text, previewCharacters);
    std::string kept(cut.kept);
    if (cut.cutCount > 0) kept += "…";
    return kept;
}

std::int64_t count(std::size_t value) { return static_cast<std::int64_t>(value); }

bool isTimed(const SpeechTranscriptionRun& run) {
    return run.audioTimeRange && std::isfinite(run.audioTimeRange->start) && std::isfinite(run.audioTimeRange->end);
}

}  // namespace

SpeechAnalyzerFileSegmentCollector::SpeechAnalyzerFileSegmentCollector(
    std::string localeIdentifier, std::optional<SpeechAnalyzerFileTranscriberDiagnostics> diagnostics,
    RuntimeEventSink runtimeEvent)
    : localeIdentifier_(std::move(localeIdentifier)),
      diagnostics_(std::move(diagnostics)),
      runtimeEvent_(std::move(runtimeEvent)) {}

SpeechAnalyzerFileResultSummary SpeechAnalyzerFileSegmentCollector::summary(const SpeechTranscriptionResult& result,
                                                                            std::string_view text,
                                                                            double receivedAt) const {
    SpeechAnalyzerFileResultSummary record;
    // add has already counted this result, so sequence_ is its own number; `text` must be the
    // trimmed text, on which the counts and the hash rest.
    record.sequence = sequence_;
    record.receivedAt = receivedAt;
    record.localeIdentifier = localeIdentifier_;
    record.isFinal = result.isFinal;
    record.characterCount = count(UnicodeText::characterCount(text));
    record.utf8Count = count(text.size());
    record.wordCount = count(RecogniserText::wordCount(text));
    record.runCount = count(result.runs.size());
    record.timedRunCount = count(std::count_if(result.runs.begin(), result.runs.end(), isTimed));
    if (const auto span = SpeechAnalyzerFileTranscriber::audioSpan(result)) {
        record.audioStartSeconds = span->first;
        record.audioEndSeconds = span->second;
        record.audioDurationSeconds = std::max(span->second - span->first, 0.0);
    }
    record.textHash = RecogniserText::fnv1a64Hex(text);
    record.textPreview = preview(text);
    record.requestedSpeechOptions = SpeechAnalyzerFileTranscriber::requestedOptions();
    return record;
}

void SpeechAnalyzerFileSegmentCollector::add(const SpeechTranscriptionResult& result, double receivedAt) {
    ++sequence_;
    const std::string plain = result.plainText();
    const std::string_view text = UnicodeText::trimmed(plain);
    if (text.empty()) return;
    // Null unless diagnostics were given and the callback is set, so that summaries, hashes and
    // observations are not worked out for nobody.
    const auto* onResult = diagnostics_ && diagnostics_->onResult ? &diagnostics_->onResult : nullptr;
    const auto* onSplit = diagnostics_ && diagnostics_->onSplit ? &diagnostics_->onSplit : nullptr;
    if (onResult) (*onResult)(summary(result, text, receivedAt));

    const auto words = SpeechAnalyzerFileTranscriber::wordTimings(result);
    auto span = SpeechAnalyzerFileTranscriber::audioSpan(result);
    // Without a timed run there is no span, and wordTimings then puts every word at 0; the span
    // made here is 0 to 0.
    if (!span && !words.empty()) {
        span = SpeechAnalyzerFileTranscriber::Span{words.front().start,
                                                   std::max(words.back().end, words.front().start)};
    }

    std::vector<Segment> made;
    std::string strategy;
    const auto pieces = SentenceSegmenter::pieces(text, false, SentenceSegmenter::maxUnpunctuatedWords,
                                                  BoundaryUnit::words);
    // Text the segmenter makes no piece of is kept whole, so a result with text gives at least one
    // segment.
    if (pieces.empty()) {
        strategy = "fallback.wholeResult";
        made.push_back(SpeechAnalyzerFileTranscriber::segment(std::string(text), words, span));
    } else {
        strategy = "sentenceSegmenter.fileFinal";
        // Words go to pieces by position, not by matching their text.
        std::size_t cursor = 0;
        for (const auto& piece : pieces) {
            // With five timed words and pieces of three and four words, the first piece takes
            // words 0 to 2 and the second, cut short at the end of the list, words 3 and 4.
            const std::size_t end = std::min(cursor + RecogniserText::wordCount(piece), words.size());
            Segment segment;
            segment.text = piece;
            if (cursor < end) segment.words.assign(words.begin() + static_cast<std::ptrdiff_t>(cursor),
                                                   words.begin() + static_cast<std::ptrdiff_t>(end));
            // A piece's own words give the closest times. One left without words, because the
            // earlier pieces used them up, gets the span of the whole result.
            if (!segment.words.empty()) {
                segment.start = segment.words.front().start;
                segment.end = segment.words.back().end;
            } else if (span) {
                segment.start = span->first;
                segment.end = span->second;
            }
            // Start is raised to 0 first and end is then held at or after it, so no piece has a
            // negative start or length.
            segment.start = std::max(segment.start, 0.0);
            segment.end = std::max(segment.end, segment.start);
            cursor = std::max(cursor, end);
            made.push_back(std::move(segment));
        }
    }

    // Must come before the pieces are moved into accepted_ or fallback_ below, which empties their
    // texts.
    if (onSplit) {
        const auto resultHash = RecogniserText::fnv1a64Hex(text);
        for (std::size_t index = 0; index < made.size(); ++index) {
            const auto& segment = made[index];
            SpeechAnalyzerFileSplitObservation observation;
            observation.resultSequence = sequence_;
            observation.resultIsFinal = result.isFinal;
            observation.pieceIndex = count(index);
            observation.pieceCount = count(made.size());
            observation.text = segment.text;
            observation.characterCount = count(UnicodeText::characterCount(segment.text));
            observation.wordCount = count(RecogniserText::wordCount(segment.text));
            observation.startSeconds = segment.start;
            observation.endSeconds = segment.end;
            observation.wordTimelineCount = count(segment.words.size());
            observation.resultTextHash = resultHash;
            observation.splitStrategy = strategy;
            (*onSplit)(observation);
        }
    }

    if (result.isFinal) {
        accepted_.insert(accepted_.end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
    } else if (!made.empty()) {
        // Each volatile result overwrites the one before, as it is a newer guess at the text; its
        // earlier pieces are dropped.
        fallback_ = std::move(made.back());
    }
}

std::vector<SpeechAnalyzerFileSegmentCollector::Segment> SpeechAnalyzerFileSegmentCollector::finish() {
    // One accepted segment is enough to ignore the volatile piece, even if that piece came later.
    if (accepted_.empty() && fallback_) {
        accepted_.push_back(std::move(*fallback_));
        fallback_.reset();
        if (runtimeEvent_) {
            runtimeEvent_("speechAnalyzer.fileRefine.usedVolatileFallback", {{"locale", localeIdentifier_}}, false,
                          std::source_location::current());
        }
    }
    // accepted_ is moved out here, which leaves the collector without its segments.
    return SpeechAnalyzerFileTranscriber::coalesceDuplicateSegments(std::move(accepted_));
}

}  // namespace lumenvale
