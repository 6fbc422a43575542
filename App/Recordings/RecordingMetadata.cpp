#include "App/Recordings/RecordingMetadata.hpp"

#include "App/Recordings/DateText.hpp"
#include "Core/Runtime/JsonTextCodec.hpp"

namespace lumenvale {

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

nlohmann::ordered_json RecordingMetadata::toJSON() const { return jsonFields().encode(*this); }

std::optional<RecordingMetadata> RecordingMetadata::fromJSON(const nlohmann::json& object, std::string* error) {
    return jsonFields().tryDecode(object, error);
}

}  // namespace lumenvale
