#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "Core/Runtime/CancellationError.hpp"
#include "Core/Runtime/Task.hpp"
#include "Core/Runtime/TaskResumption.hpp"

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
    class Awaiter;
    bool hold(std::shared_ptr<detail::TaskResumption> resumption, std::uint64_t& id);
    void forget(std::uint64_t id);

    mutable std::mutex mutex_;
    bool open_ = true;
    std::uint64_t nextId_ = 1;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<detail::TaskResumption>>> held_;
};

}  // namespace lumenvale
