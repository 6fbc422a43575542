/*
 * Translates one recording's metadata to and from its JSON record in the index. toJSON leaves out
 * optional fields that have no value, and fromJSON accepts those gaps again while insisting on the
 * other fields. A bad id or date is thrown as a JsonDecodeError inside fromJSON, and decodeRecord
 * stands between that and the caller, who gets an empty result and the text in error.
 */
#include "App/History/RecordingMetadata.hpp"

#include "App/History/DateText.hpp"
#include "Core/Runtime/Json.hpp"

namespace lumenvale {
namespace {

// A text that does not parse is rejected, not replaced by a default, and the message starts with
// the key, as in "endedAt is not an ISO-8601 date".
double requireDate(const nlohmann::json& object, std::string_view key) {
    auto seconds = DateText::parseISO8601(Json::requireString(object, key));
    if (!seconds) throw JsonDecodeError(std::string(key) + " is not an ISO-8601 date");
    return *seconds;
}

}  // namespace

nlohmann::ordered_json RecordingMetadata::toJSON() const {
    // Built member by member, in stored key order: the index of a long history is written often.
    nlohmann::ordered_json object(nlohmann::ordered_json::value_t::object);
    // An ordered_json object is a vector of pairs underneath, so appending to it skips the search
    // for an equal key that operator[] makes. Nothing here would notice a key added twice.
    auto& members = object.get_ref<nlohmann::ordered_json::object_t&>();
    // Ten is the number of add calls below with every optional field present; adjust it when a
    // field is added.
    members.reserve(10);
    const auto add = [&members](const char* key, auto&& value) {
        members.emplace_back(key, std::forward<decltype(value)>(value));
    };
    if (audioFormat) add("audioFormat", *audioFormat);
    add("byteCount", byteCount);
    if (channelCount) add("channelCount", *channelCount);
    add("duration", duration);
    if (endedAt) add("endedAt", DateText::iso8601(*endedAt));
    add("filePath", filePath);
    add("id", id.uuidString());
    if (note) add("note", *note);
    if (sampleRate) add("sampleRate", *sampleRate);
    add("startedAt", DateText::iso8601(startedAt));
    return object;
}

std::optional<RecordingMetadata> RecordingMetadata::fromJSON(const nlohmann::json& object, std::string* error) {
    return Json::decodeRecord(
        [&object] {
            RecordingMetadata entry;
            const std::string idText = Json::requireString(object, "id");
            auto id = Uuid::parse(idText);
            if (!id) throw JsonDecodeError("id is not a UUID");
            entry.id = *id;
            entry.startedAt = requireDate(object, "startedAt");
            // A missing endedAt and an explicit null both mean no end; anything else must be a
            // valid date, or the whole record is rejected.
            if (object.contains("endedAt") && !object["endedAt"].is_null()) entry.endedAt = requireDate(object, "endedAt");
            entry.filePath = Json::requireString(object, "filePath");
            entry.duration = Json::requireDouble(object, "duration");
            entry.byteCount = Json::requireInt(object, "byteCount");
            entry.audioFormat = Json::optionalString(object, "audioFormat");
            entry.sampleRate = Json::optionalInt(object, "sampleRate");
            entry.channelCount = Json::optionalInt(object, "channelCount");
            entry.note = Json::optionalString(object, "note");
            return entry;
        },
        error);
}

}  // namespace lumenvale
