#include "App/Subtitle/SubtitleToolbarState.hpp"

#include <memory>

#include "App/Session/LiveTranscriptStore.hpp"

namespace lumenvale {

SubtitleToolbarState::SubtitleToolbarState(LiveTranscriptStore& transcript)
    : isListening(transcript.isListening.get()),
      sessionPhase(transcript.sessionPhase.get()),
      sessionDuration(transcript.sessionDuration.get()),
      selectedSource(transcript.selectedSource.get()),
      inputDevices(transcript.inputDevices.get()),
      hasVisibleSourceText(transcript.hasVisibleSourceTextFlag.get()),
      transcript_(transcript) {
    mirror(transcript.isListening, &SubtitleToolbarState::isListening);
    mirror(transcript.sessionPhase, &SubtitleToolbarState::sessionPhase);
    mirror(transcript.sessionDuration, &SubtitleToolbarState::sessionDuration);
    mirror(transcript.selectedSource, &SubtitleToolbarState::selectedSource);
    mirror(transcript.inputDevices, &SubtitleToolbarState::inputDevices);
    mirror(transcript.hasVisibleSourceTextFlag, &SubtitleToolbarState::hasVisibleSourceText);
}

void SubtitleToolbarState::setSessionDurationShown(bool shown) { transcript_.setSessionDurationShown(shown); }

template <class T, class Owner>
void SubtitleToolbarState::mirror(const Published<T, Owner>& source,
                                  Published<T, SubtitleToolbarState> SubtitleToolbarState::*target) {
    // The duplicate check compares with the last value this subscription delivered. The store does not replay its
    // value on subscription, so the check starts from the value read above: assigning the value the store already
    // has changes nothing.
    auto last = std::make_shared<T>(source.get());
    cancellables_.push_back(source.subscribe([this, last, target](const T& value) {
        if (*last == value) return;
        *last = value;
        assign(this->*target, value);
    }));
}

}  // namespace lumenvale
