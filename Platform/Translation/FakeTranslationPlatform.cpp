/*
 * Answers translation calls from per-pair scripts and records what was asked. The platform, its
 * availability services and its sessions share one State, so a script changed through the platform
 * affects sessions that already exist. Each scripted call is counted first, then waits at the gate
 * for its operation, and only then reads the script. A test can therefore close a gate, wait for
 * the call to arrive, change the script and let the call go on.
 */
#include "Platform/Translation/FakeTranslationPlatform.hpp"

#include <array>

namespace lumenvale {

// The mutex guards the maps and the service counter. The gates lock themselves and are used
// without it, so a call held at a gate never blocks the other methods.
struct FakeTranslationPlatform::State {
    mutable std::mutex mutex;
    std::map<std::string, PairScript> pairs;
    std::map<std::pair<Operation, std::string>, int> calls;
    std::map<std::string, int> sessions;
    std::map<std::string, std::vector<std::string>> texts;
    int availabilityServices = 0;
    // Indexed by the numeric value of Operation, from status at 0 to translate at 3; a new
    // enumerator needs a larger array.
    std::array<FakeTranslationGate, 4> gates;

    // For example, "en-US" and "es-ES" give "en-US->es-ES". The direction matters: the reverse
    // pair has its own script and counters.
    static std::string key(const std::string& from, const std::string& to) { return from + "->" + to; }

    // Returns a copy, so callers read it without the lock. An unknown pair gets the defaults,
    // unsupported and not ready, and is not added to the map.
    PairScript script(const std::string& pairKey) const {
        std::lock_guard lock(mutex);
        const auto it = pairs.find(pairKey);
        return it == pairs.end() ? PairScript{} : it->second;
    }
    void count(Operation operation, const std::string& pairKey) {
        std::lock_guard lock(mutex);
        ++calls[{operation, pairKey}];
    }
    FakeTranslationGate& gate(Operation operation) { return gates[static_cast<size_t>(operation)]; }
};

namespace {

using Operation = FakeTranslationPlatform::Operation;

class FakeLanguageAvailability final : public LanguageAvailability {
public:
    explicit FakeLanguageAvailability(std::shared_ptr<FakeTranslationPlatform::State> state)
        : state_(std::move(state)) {}

    Task<Status> status(std::string from, std::string to) override {
        // Copied into the coroutine so that the rest of the call does not use this object, which
        // may be destroyed while the call waits at the gate. The session methods below do the
        // same.
        auto state = state_;
        const auto pairKey = FakeTranslationPlatform::State::key(from, to);
        state->count(Operation::status, pairKey);
        co_await state->gate(Operation::status).pass();
        co_return state->script(pairKey).status;
    }

private:
    std::shared_ptr<FakeTranslationPlatform::State> state_;
};

class FakeTranslationSession final : public TranslationSession {
public:
    // to is copied rather than moved into to_, because key_ is built from it afterwards.
    FakeTranslationSession(std::shared_ptr<FakeTranslationPlatform::State> state, std::string from, std::string to)
        : state_(std::move(state)), to_(to), key_(FakeTranslationPlatform::State::key(from, to)) {}

    Task<bool> isReady() override {
        auto state = state_;
        const auto pairKey = key_;
        state->count(Operation::isReady, pairKey);
        co_await state->gate(Operation::isReady).pass();
        co_return state->script(pairKey).ready;
    }

    Task<void> prepareTranslation() override {
        auto state = state_;
        const auto pairKey = key_;
        state->count(Operation::prepare, pairKey);
        co_await state->gate(Operation::prepare).pass();
        std::optional<TranslationError::Kind> error;
        {
            std::lock_guard lock(state->mutex);
            // Adds a default script if the pair was never set, so preparing an unknown pair makes
            // it ready while its status stays unsupported.
            auto& script = state->pairs[pairKey];
            error = script.prepareError;
            if (!error && script.readyAfterPrepare) script.ready = true;
        }
        // Thrown after the lock is released. The script keeps prepareError, so later calls fail
        // too until a test clears it.
        if (error) throw TranslationError(*error, std::string("scripted preparation failure"));
    }

    Task<Response> translate(std::string text) override {
        auto state = state_;
        const auto pairKey = key_;
        const auto to = to_;
        state->count(Operation::translate, pairKey);
        {
            // Recorded before the gate, so receivedTexts also shows texts whose calls are still
            // held or were cancelled there.
            std::lock_guard lock(state->mutex);
            state->texts[pairKey].push_back(text);
        }
        co_await state->gate(Operation::translate).pass();
        std::optional<std::variant<std::string, std::exception_ptr>> next;
        {
            std::lock_guard lock(state->mutex);
            // Taken after the gate, so queued results go to calls in the order they get through,
            // and a call cancelled while held uses none up.
            auto& queue = state->pairs[pairKey].translations;
            if (!queue.empty()) {
                next = std::move(queue.front());
                queue.pop_front();
            }
        }
        // With target "es-ES" and text "Hi", an empty queue gives "[es-ES] Hi".
        if (!next) co_return Response{text, "[" + to + "] " + text};
        if (auto* error = std::get_if<std::exception_ptr>(&*next)) std::rethrow_exception(*error);
        co_return Response{text, std::get<std::string>(*next)};
    }

private:
    std::shared_ptr<FakeTranslationPlatform::State> state_;
    std::string to_;
    std::string key_;
};

}  // namespace

FakeTranslationPlatform::FakeTranslationPlatform() : state_(std::make_shared<State>()) {}

std::unique_ptr<LanguageAvailability> FakeTranslationPlatform::makeLanguageAvailability() {
    {
        std::lock_guard lock(state_->mutex);
        ++state_->availabilityServices;
    }
    return std::make_unique<FakeLanguageAvailability>(state_);
}

std::shared_ptr<TranslationSession> FakeTranslationPlatform::makeSession(std::string installedSource,
                                                                         std::string target) {
    {
        std::lock_guard lock(state_->mutex);
        // The key must be built before the arguments are moved into the session below.
        ++state_->sessions[State::key(installedSource, target)];
    }
    return std::make_shared<FakeTranslationSession>(state_, std::move(installedSource), std::move(target));
}

void FakeTranslationPlatform::setPair(const std::string& from, const std::string& to, PairScript script) {
    std::lock_guard lock(state_->mutex);
    // Replaces the whole script, including any translations still queued; editPair keeps what it
    // does not change.
    state_->pairs[State::key(from, to)] = std::move(script);
}

void FakeTranslationPlatform::editPair(const std::string& from, const std::string& to,
                                       const std::function<void(PairScript&)>& change) {
    std::lock_guard lock(state_->mutex);
    // The callback runs with the mutex held, so it must not call platform methods that lock it,
    // such as pair or calls.
    change(state_->pairs[State::key(from, to)]);
}

FakeTranslationPlatform::PairScript FakeTranslationPlatform::pair(const std::string& from,
                                                                  const std::string& to) const {
    return state_->script(State::key(from, to));
}

// The reference points into State, so it is valid only while the platform or one of its services
// or sessions keeps that alive.
FakeTranslationGate& FakeTranslationPlatform::gate(Operation operation) { return state_->gate(operation); }

int FakeTranslationPlatform::calls(Operation operation, const std::string& from, const std::string& to) const {
    std::lock_guard lock(state_->mutex);
    // Looked up with find, so asking about a pair that was never called returns 0 without adding
    // an entry.
    const auto it = state_->calls.find({operation, State::key(from, to)});
    return it == state_->calls.end() ? 0 : it->second;
}

int FakeTranslationPlatform::totalCalls(Operation operation) const {
    std::lock_guard lock(state_->mutex);
    int total = 0;
    for (const auto& [key, count] : state_->calls) {
        if (key.first == operation) total += count;
    }
    return total;
}

int FakeTranslationPlatform::sessionsCreated(const std::string& from, const std::string& to) const {
    std::lock_guard lock(state_->mutex);
    const auto it = state_->sessions.find(State::key(from, to));
    return it == state_->sessions.end() ? 0 : it->second;
}

int FakeTranslationPlatform::availabilityServicesCreated() const {
    std::lock_guard lock(state_->mutex);
    return state_->availabilityServices;
}

std::vector<std::string> FakeTranslationPlatform::receivedTexts(const std::string& from, const std::string& to) const {
    std::lock_guard lock(state_->mutex);
    const auto it = state_->texts.find(State::key(from, to));
    return it == state_->texts.end() ? std::vector<std::string>{} : it->second;
}

}  // namespace lumenvale
