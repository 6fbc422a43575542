/*
 * Converts a word and its times to and from JSON through one shared field map, so encoding and
 * decoding agree on the keys.
 */
#include "Core/Caption/ASRWordTiming.hpp"

#include "Core/Runtime/Json/JsonFiniteNumberCodec.hpp"

namespace lumenvale {

const JsonFieldMap<ASRWordTiming>& ASRWordTiming::jsonFields() {
    // Built once, on the first call; later calls return a reference to the same map.
    static const JsonFieldMap<ASRWordTiming> fields(Json::field("word", &ASRWordTiming::word),
                                                    Json::field("start", &ASRWordTiming::start, JsonFiniteNumberCodec()),
                                                    Json::field("end", &ASRWordTiming::end, JsonFiniteNumberCodec()));
    return fields;
}

nlohmann::ordered_json ASRWordTiming::toJSON() const { return jsonFields().encode(*this); }

std::optional<ASRWordTiming> ASRWordTiming::fromJSON(const nlohmann::json& object) {
    return jsonFields().tryDecode(object);
}

}  // namespace lumenvale
