#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Core/Runtime/Json/JsonFieldMap.hpp"

namespace lumenvale {

// One recogniser result expanded whole, before any of the application's own processing: one line of
// "apple_raw.ndjson", written only in full raw diagnostics.
struct RecogniserRawResultRecord {
    // One attribute run of a result's text (or of an alternative's).
    struct Run {
        std::int64_t index = 0;
        std::string text;  // untrimmed
        std::int64_t characterStart = 0;
        std::int64_t characterEnd = 0;
        std::int64_t characterCount = 0;
        std::int64_t utf8Count = 0;
        std::int64_t wordCount = 0;
        bool hasConfidence = false;
        std::optional<double> confidence;  // absent when missing or not finite
        bool hasAudioTimeRange = false;
        std::optional<double> audioStartSeconds;
        std::optional<double> audioEndSeconds;
        std::optional<double> audioDurationSeconds;
        // The range's raw times; present whenever the range is, even when the seconds are not finite.
        std::optional<std::int64_t> audioStartCMTimeValue;
        std::optional<std::int32_t> audioStartCMTimeScale;
        std::optional<std::int64_t> audioEndCMTimeValue;
        std::optional<std::int32_t> audioEndCMTimeScale;
        std::optional<std::int64_t> audioDurationCMTimeValue;
        std::optional<std::int32_t> audioDurationCMTimeScale;
        std::optional<double> mappedStartEpochSeconds;  // audio epoch + start, seconds since 1970
        std::optional<double> mappedEndEpochSeconds;
        std::optional<std::string> debugDescription;  // main text's runs only

        static const JsonFieldMap<Run>& jsonFields();
        nlohmann::ordered_json toJSON() const { return jsonFields().encode(*this); }
        friend bool operator==(const Run&, const Run&) = default;
    };

    struct Alternative {
        std::int64_t index = 0;
        std::string text;  // trimmed
        std::int64_t characterCount = 0;
        std::int64_t wordCount = 0;
        std::int64_t runCount = 0;
        std::int64_t timedRunCount = 0;
        std::vector<Run> runs;

        static const JsonFieldMap<Alternative>& jsonFields();
        friend bool operator==(const Alternative&, const Alternative&) = default;
    };

    // One reflected child of the result value.
    struct MirrorChild {
        std::optional<std::string> label;
        std::string type;
        std::string valuePreview;

        static const JsonFieldMap<MirrorChild>& jsonFields();
        friend bool operator==(const MirrorChild&, const MirrorChild&) = default;
    };

    // The transcriber's state when the record was built.
    struct EngineState {
        std::int64_t generation = 0;
        double audioEpochSeconds = 0;
        double latestAudioTimeSeconds = 0;
        double segmentStartEpochSeconds = 0;
        std::int64_t revisionBeforeLumenvaleProcessing = 0;
        bool pendingPartialBeforeLumenvaleProcessing = false;
        double partialCoalesceWindowSeconds = 0;
        double analyzerInputChunkSeconds = 0;

        static const JsonFieldMap<EngineState>& jsonFields();
        friend bool operator==(const EngineState&, const EngineState&) = default;
    };

    std::int64_t schemaVersion = 2;
    std::string kind = "appleSpeechTranscriberResult";
    std::int64_t sequence = 0;
    double receivedAt = 0;
    std::string localeIdentifier;
    std::string resultType;
    std::string resultDebugDescription;
    std::vector<MirrorChild> resultMirrorChildren;
    std::string textType;
    std::string textDebugDescription;
    bool isFinal = false;
    std::string text;
    std::int64_t characterCount = 0;
    std::int64_t utf8Count = 0;
    std::int64_t wordCount = 0;
    std::int64_t runCount = 0;
    std::int64_t timedRunCount = 0;
    std::vector<Run> runs;
    std::int64_t alternativeCount = 0;  // all of them, also beyond the eight kept
    std::vector<Alternative> alternatives;
    EngineState engineState;
    std::vector<std::string> requestedSpeechOptions;
    std::string note;

    // Keys in field order; absent optionals are left out. Absent optional keys read as absent; every other key is
    // required with its type.
    static const JsonFieldMap<RecogniserRawResultRecord>& jsonFields();
    nlohmann::ordered_json toJSON() const;
    static std::optional<RecogniserRawResultRecord> fromJSON(const nlohmann::json& object);

    friend bool operator==(const RecogniserRawResultRecord&,
                           const RecogniserRawResultRecord&) = default;
};

}  // namespace lumenvale
