#pragma once
#include <utility>
#include <vector>

#include "App/Audio/AudioInputDevices.hpp"
#include "App/Audio/AudioSource.hpp"
#include "App/Session/Shared/LiveSessionPhase.hpp"
#include "Core/Runtime/Events/Published.hpp"
#include "Core/Runtime/Events/Subscription.hpp"

namespace lumenvale {

class LiveTranscriptStore;

// The six session values the subtitle toolbar draws with, copied from the session store and published again only
// when they really change, so the store's other changes (captions, status lines) never reach the toolbar. Each copy
// follows the store synchronously, in the same call as the store's own announcement. Main executor only.
class SubtitleToolbarState final {
public:
    explicit SubtitleToolbarState(LiveTranscriptStore& transcript);
    SubtitleToolbarState(const SubtitleToolbarState&) = delete;
    SubtitleToolbarState& operator=(const SubtitleToolbarState&) = delete;

    Published<bool, SubtitleToolbarState> isListening;
    Published<LiveSessionPhase, SubtitleToolbarState> sessionPhase;
    Published<double, SubtitleToolbarState> sessionDuration;
    Published<AudioSource, SubtitleToolbarState> selectedSource;
    Published<std::vector<AudioInputDevices::Device>, SubtitleToolbarState> inputDevices;
    Published<bool, SubtitleToolbarState> hasVisibleSourceText;

    // Whether the toolbar shows the session's duration: the store's clock ticks only while it does.
    void setSessionDurationShown(bool shown);

private:
    friend class SubtitleToolbarStateTestAccess;

    template <class T>
    static void assign(Published<T, SubtitleToolbarState>& field, T value) {
        field.set(std::move(value));
    }
    template <class T, class Owner>
    void mirror(const Published<T, Owner>& source, Published<T, SubtitleToolbarState> SubtitleToolbarState::*target);

    LiveTranscriptStore& transcript_;
    // End with the mirror, so no handler outlives it.
    std::vector<Subscription> cancellables_;
};

}  // namespace lumenvale
