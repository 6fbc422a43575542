/*
 * Turns recogniser events into flat log records and back, and maps those records to and from JSON.
 * The constructor fills only the fields of the event's kind, so the others stay absent. asEvent
 * reverses this, putting defaults where a field is missing. Encoding and decoding share one field
 * map, so they agree on the keys.
 */
#include "Core/Caption/Logs/ASREventRecord.hpp"

#include <string_view>

#include "Core/Runtime/Json/JsonFiniteNumberCodec.hpp"

namespace lumenvale {
namespace {

// These texts end up in saved logs; one that reasonFromText does not know would read back as
// silence.
std::string_view reasonText(EndpointReason reason) {
    switch (reason) {
        case EndpointReason::silence:
            return "silence";
        case EndpointReason::hardLimit:
            return "hardLimit";
        case EndpointReason::manual:
            return "manual";
        case EndpointReason::engineFinal:
            return "engineFinal";
    }
    return "silence";
}

// Anything but the three other texts, an absent reason included, reads as a pause.
EndpointReason reasonFromText(const std::optional<std::string>& text) {
    if (text == "hardLimit") return EndpointReason::hardLimit;
    if (text == "manual") return EndpointReason::manual;
    if (text == "engineFinal") return EndpointReason::engineFinal;
    return EndpointReason::silence;
}

}  // namespace

ASREventRecord::ASREventRecord(double t, const ASREvent& event) : t(t) {
    if (const auto* partial = event.asPartial()) {
        kind = "partial";
        text = partial->text;
        revision = partial->revision;
        timestamp = partial->timestamp;
    } else if (const auto* final = event.asFinal()) {
        kind = "final";
        text = final->text;
        start = final->start;
        end = final->end;
        reason = std::string(reasonText(final->reason));
        // Copied as an optional, so a final without word timings stays distinct from one with an
        // empty list.
        words = final->words;
    }
}

std::optional<ASREvent> ASREventRecord::asEvent() const {
    // A partial logged at t = 12.5 with neither revision nor timestamp comes back as revision 0 at
    // 12.5 seconds.
    if (kind == "partial") return ASREvent::partial(text, revision.value_or(0), timestamp.value_or(t));
    if (kind == "final")
        return ASREvent::final(text, start.value_or(t), end.value_or(t), reasonFromText(reason), words);
    return std::nullopt;
}

const JsonFieldMap<ASREventRecord>& ASREventRecord::jsonFields() {
    using R = ASREventRecord;
    // Built on the first call and shared by later ones; the floating-point times carry the
    // finite-number codec.
    static const JsonFieldMap<R> fields(
        Json::field("t", &R::t, JsonFiniteNumberCodec()), Json::field("kind", &R::kind), Json::field("text", &R::text),
        Json::field("revision", &R::revision), Json::field("timestamp", &R::timestamp, JsonFiniteNumberCodec()),
        Json::field("start", &R::start, JsonFiniteNumberCodec()), Json::field("end", &R::end, JsonFiniteNumberCodec()),
        Json::field("reason", &R::reason), Json::field("words", &R::words));
    return fields;
}

nlohmann::ordered_json ASREventRecord::toJSON() const { return jsonFields().encode(*this); }

std::optional<ASREventRecord> ASREventRecord::fromJSON(const nlohmann::json& object) {
    return jsonFields().tryDecode(object);
}

}  // namespace lumenvale
