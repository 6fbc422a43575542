/*
 * Converts a recogniser event to a flat record, the record to JSON, and both steps back again. One
 * record type serves partial and final events: the fields that belong to the other kind stay
 * empty, and `kind` tells which set counts. Decoding checks types, finiteness and ranges but not
 * the kind, so a record with an unknown kind can be read and is turned away only by asEvent.
 * Decoding problems are thrown as JsonDecodeError inside the callback given to Json::decodeRecord.
 */
#include "Core/Log/ASREventRecord.hpp"

#include <cmath>
#include <limits>
#include <string_view>

#include "Core/Runtime/Json.hpp"
#include "Core/Runtime/JsonDecodeError.hpp"

namespace lumenvale {
namespace {

// These texts are the stored form and must stay in step with reasonFromText. The last return is
// reached only by a value outside the enumeration, and agrees with the fallback used there.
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
    // An empty optional compares unequal to any text, so an absent reason falls through to the
    // last return.
    if (text == "hardLimit") return EndpointReason::hardLimit;
    if (text == "manual") return EndpointReason::manual;
    if (text == "engineFinal") return EndpointReason::engineFinal;
    return EndpointReason::silence;
}

// Our writer never writes such numbers; a line holding one was not written by it.
double finite(double value, std::string_view key) {
    if (!std::isfinite(value)) throw JsonDecodeError(std::string(key) + " is not a finite number");
    return value;
}

// An absent value passes through as empty; one that is present must be finite.
std::optional<double> optionalFinite(const nlohmann::json& object, std::string_view key) {
    auto value = Json::optionalDouble(object, key);
    if (value) finite(*value, key);
    return value;
}

}  // namespace

// `t` is the time given for the log line, kept apart from the event's own timestamp, start and
// end.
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
        words = final->words;
    }
}

// Missing fields are filled in instead of failing: a final record at t = 12.5 without start, end
// or reason becomes an event from 12.5 to 12.5 that ended in silence, and a partial one without a
// revision gets 0.
std::optional<ASREvent> ASREventRecord::asEvent() const {
    if (kind == "partial") return ASREvent::partial(text, revision.value_or(0), timestamp.value_or(t));
    if (kind == "final")
        return ASREvent::final(text, start.value_or(t), end.value_or(t), reasonFromText(reason), words);
    return std::nullopt;
}

nlohmann::ordered_json ASREventRecord::toJSON() const {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["t"] = t;
    object["kind"] = kind;
    object["text"] = text;
    if (revision) object["revision"] = *revision;
    if (timestamp) object["timestamp"] = *timestamp;
    if (start) object["start"] = *start;
    if (end) object["end"] = *end;
    if (reason) object["reason"] = *reason;
    // An empty list is written as [], so it stays distinct from having no word timings at all.
    if (words) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const auto& word : *words) list.push_back(word.toJSON());
        object["words"] = std::move(list);
    }
    return object;
}

std::optional<ASREventRecord> ASREventRecord::fromJSON(const nlohmann::json& object) {
    // A throw anywhere in the callback leaves before the return, so a partly filled record never
    // reaches the caller.
    return Json::decodeRecord([&] {
        ASREventRecord record;
        record.t = finite(Json::requireDouble(object, "t"), "t");
        record.kind = Json::requireString(object, "kind");
        record.text = Json::requireString(object, "text");
        if (auto revision = Json::optionalInt(object, "revision")) {
            // Checked before the cast to int, which would turn 2147483648 into -2147483648.
            if (*revision < std::numeric_limits<int>::min() || *revision > std::numeric_limits<int>::max()) {
                throw JsonDecodeError("revision is out of range");
            }
            record.revision = static_cast<int>(*revision);
        }
        record.timestamp = optionalFinite(object, "timestamp");
        record.start = optionalFinite(object, "start");
        record.end = optionalFinite(object, "end");
        record.reason = Json::optionalString(object, "reason");
        if (const nlohmann::json* list = Json::optionalArray(object, "words")) {
            std::vector<ASRWordTiming> words;
            words.reserve(list->size());
            for (const auto& element : *list) {
                auto word = ASRWordTiming::fromJSON(element);
                // One bad element rejects the whole record, so a list of words is never silently
                // shorter than the one in the file.
                if (!word || !std::isfinite(word->start) || !std::isfinite(word->end)) {
                    throw JsonDecodeError("words holds an element that is not a word timing");
                }
                words.push_back(std::move(*word));
            }
            record.words = std::move(words);
        }
        return record;
    });
}

}  // namespace lumenvale
