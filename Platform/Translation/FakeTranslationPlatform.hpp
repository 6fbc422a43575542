#pragma once
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Platform/Translation/FakeTranslationGate.hpp"
#include "Platform/Translation/TranslationError.hpp"
#include "Platform/Translation/TranslationPlatform.hpp"

namespace lumenvale {

// A scripted translation platform for tests: availability, readiness, results and errors per language pair,
// a gate per kind of call that holds calls open, and counters. Pairs are keyed by the identifiers the platform
// receives ("en-US" -> "es-ES"). Nothing here suspends unless a gate is closed, so tests on a ManualExecutor
// run deterministically.
class FakeTranslationPlatform final : public TranslationPlatform {
public:
    enum class Operation { status, isReady, prepare, translate };

    struct PairScript {
        LanguageAvailability::Status status = LanguageAvailability::Status::unsupported;
        bool ready = false;             // what isReady answers
        bool readyAfterPrepare = true;  // a prepareTranslation that does not throw makes the pair ready
        std::optional<TranslationError::Kind> prepareError;  // thrown by every prepareTranslation
        // Taken one per translate call: the target text, or an error to throw. When none is left the answer is
        // "[<to>] <text>".
        std::deque<std::variant<std::string, std::exception_ptr>> translations;
    };

    FakeTranslationPlatform();

    std::unique_ptr<LanguageAvailability> makeLanguageAvailability() override;
    std::shared_ptr<TranslationSession> makeSession(std::string installedSource, std::string target) override;

    void setPair(const std::string& from, const std::string& to, PairScript script);
    // Changes a pair's script in place (a pair never set starts from the defaults).
    void editPair(const std::string& from, const std::string& to, const std::function<void(PairScript&)>& change);
    PairScript pair(const std::string& from, const std::string& to) const;

    FakeTranslationGate& gate(Operation operation);

    // Calls that reached the platform, counted when they arrive (before any gate).
    int calls(Operation operation, const std::string& from, const std::string& to) const;
    int totalCalls(Operation operation) const;
    int sessionsCreated(const std::string& from, const std::string& to) const;
    int availabilityServicesCreated() const;
    std::vector<std::string> receivedTexts(const std::string& from, const std::string& to) const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace lumenvale
