#pragma once
#include <functional>
#include <string>
#include <vector>

#include "Core/Caption/CaptionSegment.hpp"
#include "Core/Runtime/ChunkedList.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Events/Subscription.hpp"

namespace lumenvale {

// What the settings panes read from and ask of the live session: whether it listens, its diagnostics run, the
// translation queue, the three translation setters that bring a running session in line, and the retry of its
// unfinished translations. Main executor only.
class SettingsLiveSession {
public:
    virtual ~SettingsLiveSession() = default;

    virtual bool isListening() const = 0;
    // A per-session diagnostics run is open.
    virtual bool isDiagnosticsRunning() const = 0;
    virtual std::string translationStatusText() const = 0;
    virtual std::string committedTranslationQueueSummary() const = 0;
    virtual ChunkedList<CaptionSegment> committedSegments() const = 0;

    virtual void setTranslationBackend(const std::string& backend) = 0;
    virtual void setTranslationTarget(const std::string& target) = 0;
    virtual void setSoftTranslationEnabled(bool enabled) = 0;
    // Retries the committed segments whose translation did not finish, when any can be retried.
    virtual void retryIncompleteTranslations() = 0;

    // Calls `observer` on `executor` after every change of what the getters above answer, for as long as the
    // returned subscriptions live.
    virtual std::vector<Subscription> observe(Executor& executor, std::function<void()> observer) = 0;
};

}  // namespace lumenvale
