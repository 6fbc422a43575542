#include "App/History/RecordingMetadata.hpp"

#include "App/History/DateText.hpp"
#include "Core/Runtime/Json.hpp"

namespace lumenvale {
namespace {

double requireDate(const nlohmann::json& object, std::string_view key) {
    auto seconds = DateText::parseISO8601(Json::requireString(object, key));
    if (!seconds) throw JsonDecodeError(std::string(key) + " is not an ISO-8601 date");
    return *seconds;
}

}  // namespace

nlohmann::json RecordingMetadata::toJSON() const {
    nlohmann::json object = {
        {"id", id.uuidString()},
        {"startedAt", DateText::iso8601(startedAt)},
        {"filePath", filePath},
        {"duration", duration},
        {"byteCount", byteCount},
    };
    if (endedAt) object["endedAt"] = DateText::iso8601(*endedAt);
    if (audioFormat) object["audioFormat"] = *audioFormat;
    if (sampleRate) object["sampleRate"] = *sampleRate;
    if (channelCount) object["channelCount"] = *channelCount;
    if (note) object["note"] = *note;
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
