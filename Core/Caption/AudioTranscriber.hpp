#pragma once
#include <exception>
#include <functional>
#include <map>
#include <string>

#include "Core/Audio/AudioPCMBuffer.hpp"
#include "Core/Caption/ASREvent.hpp"
#include "Core/Runtime/Tasks/Task.hpp"

namespace lumenvale {

// What every recogniser offers the audio pipeline that drives it. Callbacks come from the recogniser's own
// threads; `append` runs on the capture thread while the main executor may call requestFinalization, reset or
// perfStats, so implementations guard their state themselves.
class AudioTranscriber {
public:
    virtual ~AudioTranscriber() = default;

    // Called for every event; while unset, events are dropped.
    std::function<void(ASREvent)> onEvent;
    // Called when recognition fails while running.
    std::function<void(std::exception_ptr)> onError;

    // Prepares recognition for the locale and begins accepting audio; a failure is thrown.
    virtual Task<void> start(std::string localeIdentifier) = 0;
    // Feeds one buffer; must not block.
    virtual void append(const AudioPCMBuffer& buffer) = 0;
    // After start, before the first buffer: the wall-clock moment the first buffer was captured, when the buffers
    // come later than they were heard (held while the recogniser got ready). Results are timed from there.
    virtual void setAudioStartTime(double wallSeconds) { (void)wallSeconds; }
    // Ends recognition at once; undelivered results are lost.
    virtual void stop() = 0;
    // Ends the input, delivers results for audio already given within the adopter's bound, then stops.
    virtual Task<void> finishDrainingAndStop() {
        stop();
        co_return;
    }
    // Asks to close the utterance in progress early; the reason is only recorded.
    virtual void requestFinalization(std::string reason) { (void)reason; }
    // Abandons the utterance in progress and restarts the partial revision count; stays started.
    virtual void reset() = 0;
    // Counters for diagnostics.
    virtual std::map<std::string, double> perfStats() const { return {}; }
};

}  // namespace lumenvale
