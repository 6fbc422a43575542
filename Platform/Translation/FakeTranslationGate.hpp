#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "Core/Runtime/Tasks/Task.hpp"

namespace lumenvale {

// Holds calls of the fake translation platform open until the test lets them through. Open by default.
// A held call whose task is cancelled ends at once with CancellationError.
class FakeTranslationGate {
public:
    void close();
    // Lets every held call continue (each resumes on its own executor) and all later calls pass.
    void open();
    // Lets the oldest held call continue and keeps the gate closed; false when none is held.
    bool releaseOne();
    bool isOpen() const;
    std::size_t heldCount() const;

    Task<> pass();

private:
    // One call waiting at the gate; a cancelled one is never held again.
    struct Waiter {
        bool cancelled = false;
        std::function<void(bool)> resume;
    };

    // False when the gate is open and the call may go on at once.
    bool hold(const std::shared_ptr<Waiter>& waiter, std::function<void(bool)> resume);
    void forget(const std::shared_ptr<Waiter>& waiter);

    mutable std::mutex mutex_;
    bool open_ = true;
    std::vector<std::shared_ptr<Waiter>> held_;
};

}  // namespace lumenvale
