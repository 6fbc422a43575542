/*
 * Stands in for the screen colour picker: sample() stores the callback and counts the request, and
 * answer() runs it.
 */
#pragma once
#include <optional>
#include <utility>

#include "App/Settings/ColorPicker/ScreenColorSampler.hpp"

namespace lumenvale::testing {

// Holds the request until the test answers it.
class FakeScreenColorSampler final : public ScreenColorSampler {
public:
    int requests = 0;

    void sample(Completion done) override {
        ++requests;
        pending_ = std::move(done);
    }
    bool isPending() const { return static_cast<bool>(pending_); }
    // Empties the slot before the callback runs, so a request made inside it stays pending.
    void answer(std::optional<SrgbColor> color) { std::exchange(pending_, {})(color); }

private:
    Completion pending_;
};

}  // namespace lumenvale::testing
