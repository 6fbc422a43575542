#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "App/Speech/SpeechAnalyzerFileTranscriber.hpp"

namespace lumenvale {

// The state of one file transcription's result collection: the segments of final results, and the last piece of
// the last volatile result in case no final gives any. Feed it the results in arrival order. Not thread-safe.
class SpeechAnalyzerFileSegmentCollector {
public:
    using Segment = SpeechAnalyzerFileTranscriptionResult::Segment;

    SpeechAnalyzerFileSegmentCollector(std::string localeIdentifier,
                                       std::optional<SpeechAnalyzerFileTranscriberDiagnostics> diagnostics,
                                       RuntimeEventSink runtimeEvent);

    void add(const SpeechTranscriptionResult& result, double receivedAt);
    // The segments in order with duplicates removed; falls back on the volatile piece when no final gave one.
    std::vector<Segment> finish();

private:
    SpeechAnalyzerFileResultSummary summary(const SpeechTranscriptionResult& result, std::string_view text,
                                            double receivedAt) const;

    std::string localeIdentifier_;
    std::optional<SpeechAnalyzerFileTranscriberDiagnostics> diagnostics_;
    RuntimeEventSink runtimeEvent_;
    std::vector<Segment> accepted_;
    std::int64_t sequence_ = 0;
    std::optional<Segment> fallback_;
};

}  // namespace lumenvale
