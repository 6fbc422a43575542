/*
 * Keeps windows as plain objects whose state a test can set and read directly. Calls through the
 * window interface change that state or add to counters and lists, and nothing is drawn. The
 * system owns its windows and hands out pointers and references to them, so they must not be used
 * after it is destroyed.
 */
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/System/WindowSystem.hpp"

namespace lumenvale {

// A window system held in memory: tests add windows and read back every call made on them.
class FakeWindowSystem final : public WindowSystem {
public:
    class FakeWindow final : public WindowSystem::Window {
    public:
        FakeWindow(std::string title, bool visible) : title_(std::move(title)), visible_(visible) {}

        std::string title() const override { return title_; }
        bool isVisible() const override { return visible_; }
        void setSharingType(SharingType type) override { sharingType = type; }
        void setLevel(Level value) override { level = value; }
        void setCollectionBehavior(std::uint64_t behavior) override { collectionBehavior_ = behavior; }
        // Gives 0 while no behaviour is set; appliedCollectionBehavior tells that apart from a
        // behaviour set to 0.
        std::uint64_t collectionBehavior() const override { return collectionBehavior_.value_or(0); }
        // Shows a hidden window too, and brings it to the active workspace. setVisible changes
        // visibility alone and counts nothing.
        void makeKeyAndOrderFront() override {
            ++orderFrontCount;
            covered = false;
            visible_ = true;
            onActiveWorkspace = true;
        }
        // A hidden window is on no workspace, whatever the flag says.
        bool isOnActiveWorkspace() const override { return visible_ && onActiveWorkspace; }
        // Only hides the window: it stays in the list windows() gives and can be shown again.
        void close() override {
            ++closeCount;
            visible_ = false;
        }
        void center() override {
            ++centerCount;
            placements.emplace_back("center");
        }
        Size minimumSize() const override { return minimum; }
        Size maximumSize() const override { return maximum; }
        // The two limits are stored as given, with no check of one against the other.
        void setMinimumSize(Size size) override { minimum = size; }
        void setMaximumSize(Size size) override { maximum = size; }

        void setVisible(bool visible) { visible_ = visible; }
        // The behaviour last set, unset until the store first applies one.
        const std::optional<std::uint64_t>& appliedCollectionBehavior() const { return collectionBehavior_; }

        // Unset until the store first applies a value.
        std::optional<SharingType> sharingType;
        std::optional<Level> level;
        int orderFrontCount = 0;
        int closeCount = 0;
        int centerCount = 0;
        // "asking screen" and "center", in the order they were asked.
        std::vector<std::string> placements;
        bool onActiveWorkspace = true;
        // Another window lies over it; showing it in front uncovers it.
        bool covered = false;
        Size minimum;
        Size maximum;

    private:
        std::optional<std::uint64_t> collectionBehavior_;
        std::string title_;
        bool visible_;
    };

    FakeWindow& addWindow(std::string title, bool visible) {
        // Each window has its own allocation, so the returned reference stays valid when the
        // vector grows.
        windows_.push_back(std::make_unique<FakeWindow>(std::move(title), visible));
        return *windows_.back();
    }

    void setActivationPolicy(ActivationPolicy policy) override { activationPolicies.push_back(policy); }
    void activateIgnoringOtherApps() override { ++activationCount; }
    std::vector<Window*> windows() override {
        std::vector<Window*> result;
        for (auto& window : windows_) result.push_back(window.get());
        return result;
    }

    bool isCovered(const Window& window) override {
        for (auto& own : windows_) {
            // Windows are matched by address, and one this system does not own gives false. The
            // covered flag survives hiding, but counts only while the window is visible.
            if (own.get() == &window) return own->isVisible() && own->covered;
        }
        return false;
    }

    // Records the request and moves nothing; a window not owned here is ignored.
    void moveToAskingScreen(Window& window) override {
        for (auto& own : windows_) {
            if (own.get() == &window) own->placements.emplace_back("asking screen");
        }
    }

    std::vector<ActivationPolicy> activationPolicies;
    int activationCount = 0;

private:
    std::vector<std::unique_ptr<FakeWindow>> windows_;
};

}  // namespace lumenvale
