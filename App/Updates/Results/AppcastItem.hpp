#pragma once
#include <optional>
#include <string>

namespace lumenvale {

// One release the update feed announces (its format: AppcastParser.hpp). Nothing of it is ever downloaded or run.
struct AppcastItem {
    std::string version;         // compared with the program's own version (SoftwareVersion)
    std::string displayVersion;  // shown to the user
    std::optional<std::string> channel;  // none: the default channel, offered to everyone
    std::string releaseNotesURL;         // https, opened in the browser only on the user's click

    friend bool operator==(const AppcastItem&, const AppcastItem&) = default;
};

}  // namespace lumenvale
