#pragma once
#include <string>

#include "App/Updates/Results/AppcastItem.hpp"
#include "App/Updates/Results/UpdateError.hpp"

namespace lumenvale {

// What the update dialog shows after a check.
struct UpdateCheckResult {
    enum class Kind { updateAvailable, upToDate, failed };

    Kind kind = Kind::failed;
    std::string message;  // one sentence
    // updateAvailable only.
    std::string displayVersion;
    std::string releaseNotesURL;

    static UpdateCheckResult updateAvailable(const AppcastItem& item);
    static UpdateCheckResult upToDate();
    static UpdateCheckResult failed(const UpdateError& error);

    friend bool operator==(const UpdateCheckResult&, const UpdateCheckResult&) = default;
};

}  // namespace lumenvale
