#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Core/Runtime/Json/JsonFieldMap.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// Logged when a transcription owed to a recording can never be done: its audio file is gone.
inline constexpr std::string_view transcriptionAudioMissingEvent = "history.transcription.audioMissing";

// What is owed to a recording's background transcription: it is to be carried out (scheduled, running, or cut
// short by a quit or a crash), or the person cancelled it, or it failed. An entry without one owes nothing.
struct RecordingTranscription {
    enum class State { pending, cancelled, failed };
    State state = State::pending;
    // The choices it was asked with; empty for a session a crash ended, which takes the settings of the next start.
    std::string recognitionOptionID;
    std::string translationBackend;
    std::string translationTargetLanguage;
    // A failure because the audio was gone: the row says so. Stored as "reason", which earlier builds pass over.
    bool audioMissing = false;

    friend bool operator==(const RecordingTranscription&, const RecordingTranscription&) = default;

    nlohmann::ordered_json toJSON() const;
    // None for anything but an object with a known state: a bad value costs the entry only this field.
    static std::optional<RecordingTranscription> fromJSON(const nlohmann::json& object);
};

// The history record of one recording: one entry of recordings.json. Times are seconds since 1970 (UTC); the
// index keeps them to the whole second.
struct RecordingMetadata {
    Uuid id;
    double startedAt = 0;
    std::optional<double> endedAt;  // absent while the recording is written, or after a crash until healed
    std::string filePath;           // absolute path of the audio file
    double duration = 0;
    std::int64_t byteCount = 0;  // size of the audio file, header included
    std::optional<std::string> audioFormat;  // "wav/pcm_s16le", "m4a/aac", ...
    std::optional<std::int64_t> sampleRate;
    std::optional<std::int64_t> channelCount;
    std::optional<std::string> note;
    // Stored under "transcription", outside the strict fields: one that does not read is dropped alone.
    std::optional<RecordingTranscription> transcription;
    // Seconds of audio the capture lost (the machine too busy to take it); the file holds silence in their place.
    // Stored under "lostAudioSeconds", outside the strict fields like "transcription".
    std::optional<double> lostAudioSeconds;

    friend bool operator==(const RecordingMetadata&, const RecordingMetadata&) = default;

    // Takes `other`'s note, transcription and capture loss where this record has none: the fields that updates
    // knowing nothing of them leave out.
    void keepAbsentFrom(const RecordingMetadata& other);

    // The stored object: upper-case id, ISO-8601 dates in whole seconds, absent optionals left out. Reading is
    // strict: the five required keys with their types, integers as JSON integers, dates in the stored form. Keys
    // other than the ten and "transcription" are ignored. `error` receives the reason of a failure.
    static const JsonFieldMap<RecordingMetadata>& jsonFields();
    nlohmann::ordered_json toJSON() const;
    static std::optional<RecordingMetadata> fromJSON(const nlohmann::json& object, std::string* error = nullptr);
};

}  // namespace lumenvale
