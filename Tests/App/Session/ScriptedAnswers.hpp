#pragma once
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace lumenvale {

// The answers of a fake platform call: given at once when set up front, else held until the test gives one
// (from any thread).
template <class T>
class ScriptedAnswers {
public:
    using Deliver = std::function<void(T)>;

    void ask(Deliver deliver) {
        if (answerOnRequest) {
            deliver(*answerOnRequest);
            return;
        }
        pending_.push_back(std::move(deliver));
    }
    // Answers every waiting request on the calling thread.
    void answer(T value) {
        auto waiting = std::exchange(pending_, {});
        for (auto& deliver : waiting) deliver(value);
    }
    bool hasPending() const { return !pending_.empty(); }

    std::optional<T> answerOnRequest;

private:
    std::vector<Deliver> pending_;
};

}  // namespace lumenvale
