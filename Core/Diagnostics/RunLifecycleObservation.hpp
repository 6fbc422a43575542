#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lumenvale {

// One named step of a session in a run's lifecycle log: an instant, or the start, finish or failure of a timed step.
struct RunLifecycleObservation {
    enum class Phase { instant, start, finish, failure };

    double t = 0;  // wall-clock seconds since 1970
    std::string name;
    Phase phase = Phase::instant;
    std::optional<double> elapsedSeconds;
    std::map<std::string, std::string> fields;  // already text (RunLifecycleFields::stringify)

    // The line's object: "t", "name", "phase", "elapsedSeconds" only when measured, "fields" (also when empty).
    nlohmann::ordered_json toJSON() const;

    friend bool operator==(const RunLifecycleObservation&, const RunLifecycleObservation&) = default;
};

// "instant", "start", "finish" or "failure".
std::string_view toString(RunLifecycleObservation::Phase phase);

}  // namespace lumenvale
