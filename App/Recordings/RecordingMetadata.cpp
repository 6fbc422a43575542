/*
 * Turns a recording's history record into its stored JSON object and back. A field table handles
 * the strict part in both directions, and one bad value there fails the whole record. The
 * transcription state and the lost audio seconds are added by hand after it, so a bad value in
 * either costs only itself. Merging an update into a stored record is done here too, on the record
 * in memory.
 */
#include "App/Recordings/RecordingMetadata.hpp"

#include <cmath>
#include <string_view>
#include <utility>

#include "App/Recordings/DateText.hpp"
#include "Core/Runtime/Json/JsonTextCodec.hpp"

namespace lumenvale {

namespace {

// Writing and reading share this table. A state without a row would be written with no "state"
// member and read back as no transcription at all.
constexpr std::pair<RecordingTranscription::State, std::string_view> transcriptionStateNames[] = {
    {RecordingTranscription::State::pending, "pending"},
    {RecordingTranscription::State::cancelled, "cancelled"},
    {RecordingTranscription::State::failed, "failed"},
};

constexpr std::string_view audioMissingReason = "audioMissing";

// A missing key and a value of another type both give an empty string, so a wrong type never
// throws here.
std::string stringMember(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

nlohmann::ordered_json RecordingTranscription::toJSON() const {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [known, name] : transcriptionStateNames) {
        if (known == state) object["state"] = std::string(name);
    }
    // Empty choices are left out, and reading turns a missing key back into an empty string, so
    // the round trip keeps them equal.
    if (!recognitionOptionID.empty()) object["optionID"] = recognitionOptionID;
    if (!translationBackend.empty()) object["translationBackend"] = translationBackend;
    if (!translationTargetLanguage.empty()) object["translationTargetLanguage"] = translationTargetLanguage;
    if (audioMissing) object["reason"] = std::string(audioMissingReason);
    return object;
}

std::optional<RecordingTranscription> RecordingTranscription::fromJSON(const nlohmann::json& object) {
    if (!object.is_object()) return std::nullopt;
    const std::string state = stringMember(object, "state");
    for (const auto& [known, name] : transcriptionStateNames) {
        if (state != name) continue;
        // The reason counts only for a failure: "pending" with reason "audioMissing" reads back
        // with audioMissing false.
        return RecordingTranscription{known, stringMember(object, "optionID"),
                                      stringMember(object, "translationBackend"),
                                      stringMember(object, "translationTargetLanguage"),
                                      known == State::failed && stringMember(object, "reason") == audioMissingReason};
    }
    return std::nullopt;
}

// The table is built on the first call and shared by every later one.
const JsonFieldMap<RecordingMetadata>& RecordingMetadata::jsonFields() {
    using M = RecordingMetadata;
    const JsonTextCodec date{DateText::iso8601, DateText::parseISO8601, "an ISO-8601 date"};
    // In the stored (sorted) key order.
    static const JsonFieldMap<M> fields(
        Json::field("audioFormat", &M::audioFormat), Json::field("byteCount", &M::byteCount),
        Json::field("channelCount", &M::channelCount), Json::field("duration", &M::duration),
        Json::field("endedAt", &M::endedAt, date), Json::field("filePath", &M::filePath), Json::field("id", &M::id),
        Json::field("note", &M::note), Json::field("sampleRate", &M::sampleRate),
        Json::field("startedAt", &M::startedAt, date));
    return fields;
}

// Only an absent value is filled: an empty note or a loss of 0 is present and stays. Clearing a
// note therefore cannot go through this merge, which would bring the old one back.
void RecordingMetadata::keepAbsentFrom(const RecordingMetadata& other) {
    if (!note) note = other.note;
    if (!transcription) transcription = other.transcription;
    if (!lostAudioSeconds) lostAudioSeconds = other.lostAudioSeconds;
}

nlohmann::ordered_json RecordingMetadata::toJSON() const {
    auto object = jsonFields().encode(*this);
    if (transcription) object["transcription"] = transcription->toJSON();
    if (lostAudioSeconds) object["lostAudioSeconds"] = *lostAudioSeconds;
    return object;
}

std::optional<RecordingMetadata> RecordingMetadata::fromJSON(const nlohmann::json& object, std::string* error) {
    auto record = jsonFields().tryDecode(object, error);
    if (record) {
        if (const auto found = object.find("transcription"); found != object.end()) {
            record->transcription = RecordingTranscription::fromJSON(*found);
        }
        // The type is tested first because get<double>() throws on a string. Zero and negative
        // losses are dropped by the comparison, infinity by isfinite.
        if (const auto found = object.find("lostAudioSeconds");
            found != object.end() && found->is_number() && found->get<double>() > 0 &&
            std::isfinite(found->get<double>())) {
            record->lostAudioSeconds = found->get<double>();
        }
    }
    return record;
}

}  // namespace lumenvale
