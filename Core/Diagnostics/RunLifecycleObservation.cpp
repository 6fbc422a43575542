/*
 * Turns a lifecycle observation into the ordered JSON object of its log line, with toString
 * supplying the phase word.
 */
#include "Core/Diagnostics/RunLifecycleObservation.hpp"

namespace lumenvale {

std::string_view toString(RunLifecycleObservation::Phase phase) {
    switch (phase) {
        case RunLifecycleObservation::Phase::instant: return "instant";
        case RunLifecycleObservation::Phase::start: return "start";
        case RunLifecycleObservation::Phase::finish: return "finish";
        case RunLifecycleObservation::Phase::failure: return "failure";
    }
    // Reached only for a value outside the enumerators.
    return "instant";
}

nlohmann::ordered_json RunLifecycleObservation::toJSON() const {
    nlohmann::ordered_json line = nlohmann::ordered_json::object();
    line["t"] = t;
    line["name"] = name;
    line["phase"] = std::string(toString(phase));
    if (elapsedSeconds) line["elapsedSeconds"] = *elapsedSeconds;
    // Created as an object so that no fields gives {} and not null; the keys arrive sorted from
    // the std::map.
    nlohmann::ordered_json text = nlohmann::ordered_json::object();
    for (const auto& [key, value] : fields) text[key] = value;
    line["fields"] = std::move(text);
    return line;
}

}  // namespace lumenvale
