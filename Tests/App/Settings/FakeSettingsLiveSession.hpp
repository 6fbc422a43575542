#pragma once
#include <string>
#include <vector>

#include "App/Settings/SettingsLiveSession.hpp"
#include "Core/Runtime/Events/Signal.hpp"

namespace lumenvale::testing {

// A live session driven by the test: the state it reports is plain fields, every setter call is recorded (and
// stores nothing unless `storeBackend` is given), and changed() tells the observers.
class FakeSettingsLiveSession final : public SettingsLiveSession {
public:
    bool listening = false;
    bool diagnosticsRunning = false;
    std::string statusText;
    std::string queueSummary = "空闲 · 待 0 已 0 失败 0";
    ChunkedList<CaptionSegment> committed;
    // The setter calls, in order: "backend=…", "target=…", "soft=0/1", and "retry".
    std::vector<std::string> calls;
    // Where setTranslationBackend stores its value, as the real session does through the settings.
    std::function<void(const std::string&)> storeBackend;
    // Where setTranslationTarget stores its value.
    std::function<void(const std::string&)> storeTarget;

    bool isListening() const override { return listening; }
    bool isDiagnosticsRunning() const override { return diagnosticsRunning; }
    std::string translationStatusText() const override { return statusText; }
    std::string committedTranslationQueueSummary() const override { return queueSummary; }
    ChunkedList<CaptionSegment> committedSegments() const override { return committed; }
    void setTranslationBackend(const std::string& backend) override {
        calls.push_back("backend=" + backend);
        if (storeBackend) storeBackend(backend);
    }
    void setTranslationTarget(const std::string& target) override {
        calls.push_back("target=" + target);
        if (storeTarget) storeTarget(target);
    }
    void setSoftTranslationEnabled(bool enabled) override { calls.push_back(enabled ? "soft=1" : "soft=0"); }
    void retryIncompleteTranslations() override { calls.push_back("retry"); }
    std::vector<Subscription> observe(Executor& executor, std::function<void()> observer) override {
        std::vector<Subscription> subscriptions;
        subscriptions.push_back(changes_.connect(executor, std::move(observer)));
        return subscriptions;
    }

    // Announces a change of the fields above.
    void changed() { changes_.send(); }

private:
    Signal<> changes_;
};

}  // namespace lumenvale::testing
