#pragma once
#include <string>

namespace lumenvale {

class AppSettings;

// The translation settings read together at one moment. Translation flows take a fresh one after every
// suspension, so a change made meanwhile is seen before a result is applied.
struct LiveTranslationSettingsSnapshot {
    std::string backend;
    std::string target;
    bool softTranslationEnabled = false;

    static LiveTranslationSettingsSnapshot of(const AppSettings& settings);

    friend bool operator==(const LiveTranslationSettingsSnapshot&, const LiveTranslationSettingsSnapshot&) = default;
};

}  // namespace lumenvale
