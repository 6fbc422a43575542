/*
 * Declares the adapter that lets settings panes work against the abstract session interface
 * instead of the concrete store. The store is only forward-declared, so including this header does
 * not pull in the store's own header; the forwarding bodies therefore live in the source file.
 */
#pragma once
#include "App/Settings/SettingsLiveSession.hpp"

namespace lumenvale {

class LiveTranscriptStore;

// The settings panes' view of the application's live session store.
class LiveTranscriptStoreSettingsSession final : public SettingsLiveSession {
public:
    explicit LiveTranscriptStoreSettingsSession(LiveTranscriptStore& store) : store_(store) {}

    bool isListening() const override;
    bool isDiagnosticsRunning() const override;
    std::string translationStatusText() const override;
    std::string committedTranslationQueueSummary() const override;
    ChunkedList<CaptionSegment> committedSegments() const override;
    void setTranslationBackend(const std::string& backend) override;
    void setTranslationTarget(const std::string& target) override;
    void setSoftTranslationEnabled(bool enabled) override;
    void retryIncompleteTranslations() override;
    std::vector<Subscription> observe(Executor& executor, std::function<void()> observer) override;

private:
    // Not owned: the store must outlive this object, since every member function reaches through
    // the reference.
    LiveTranscriptStore& store_;
};

}  // namespace lumenvale
