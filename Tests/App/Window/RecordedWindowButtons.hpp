/*
 * Stands in for a window's real buttons in the tests. Each change is written to a log of calls in
 * order, so a test can check the sequence as well as the final state.
 */
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "App/Window/WindowButtons.hpp"

namespace lumenvale::testing {

// Buttons of 12 points whose calls are recorded; a fade completes only when the test says so.
class RecordedButtons final : public WindowButtons {
public:
    // Starts outside the window, so a button that was never placed cannot pass for a placed one.
    explicit RecordedButtons(std::size_t count) : origins(count, Point{-100, -100}) {}

    std::size_t count() const override { return origins.size(); }
    double buttonHeight(std::size_t) const override { return 12; }
    Point origin(std::size_t index) const override { return origins[index]; }
    void setOrigin(std::size_t index, Point origin) override {
        origins[index] = origin;
        calls.push_back("place");
    }
    void setHidden(bool value) override {
        hidden = value;
        calls.push_back(value ? "hide" : "unhide");
    }
    void setAlpha(double value) override {
        alpha = value;
        // Cut to a whole number, which is enough for the 0 and 1 the tests use; 0.45 would be
        // logged as 0.
        calls.push_back("alpha " + std::to_string(static_cast<int>(value)));
    }
    // Ignores the duration and leaves `alpha` as it was. The callback is kept in starting order
    // for the test to run late or not at all.
    void animateAlpha(double value, double, std::function<void()> completed) override {
        calls.push_back("fade " + std::to_string(static_cast<int>(value)));
        pendingFades.push_back(std::move(completed));
    }

    std::vector<Point> origins;
    std::vector<std::string> calls;
    std::vector<std::function<void()>> pendingFades;
    bool hidden = false;
    double alpha = 1;
};

}  // namespace lumenvale::testing
