/*
 * Works as a restartable countdown across two executors. workEnded hops to the main executor, arm
 * replaces the timer there, and fire decides on the same executor whether to hand the release to
 * the worker. Callbacks take a weak token along, so one that runs after the object is gone does
 * nothing.
 */
#include "App/Session/Diagnostics/IdleResourceRelease.hpp"

#include <memory>
#include <stdexcept>
#include <utility>

namespace lumenvale {

namespace {
// Both static accessors go through this one slot, which is empty until createShared fills it.
std::unique_ptr<IdleResourceRelease>& sharedIdleResourceReleaseInstance() {
    static std::unique_ptr<IdleResourceRelease> instance;
    return instance;
}
}  // namespace

// `sequence_` is built from the `environment_` member because the parameter has been moved from by
// then; this needs `environment_` declared first.
IdleResourceRelease::IdleResourceRelease(Environment environment, Options options)
    : environment_(std::move(environment)), options_(options), sequence_(environment_.mainExecutor) {}

IdleResourceRelease::~IdleResourceRelease() {
    // The token goes first, so a callback already queued when the timer is cancelled finds nothing
    // to lock.
    alive_.invalidate();
    timer_.cancel();
}

IdleResourceRelease& IdleResourceRelease::shared() {
    auto& instance = sharedIdleResourceReleaseInstance();
    if (!instance) throw std::logic_error("IdleResourceRelease::createShared has not run");
    return *instance;
}

IdleResourceRelease& IdleResourceRelease::createShared(Environment environment) {
    auto& instance = sharedIdleResourceReleaseInstance();
    // A second call replaces the instance and destroys the earlier one, so references handed out
    // before it must no longer be used.
    instance = std::make_unique<IdleResourceRelease>(std::move(environment), Options{});
    return *instance;
}

void IdleResourceRelease::workEnded() {
    environment_.mainExecutor.post([this, alive = alive_.token()] {
        const WeakToken::Lock lock = alive.lock();
        if (lock) arm();
    });
}

void IdleResourceRelease::arm() {
    sequence_.check();
    // With the default 300 seconds, ends at 0 s and 200 s give one release at 500 s, not one at
    // 300 s.
    timer_.cancel();
    timer_ = environment_.timers.after(options_.idleSeconds, [this, alive = alive_.token()] {
        const WeakToken::Lock lock = alive.lock();
        if (lock) fire();
    });
}

void IdleResourceRelease::fire() {
    sequence_.check();
    // Nothing is armed again here; an unset callback counts as no live session.
    if (environment_.isLiveSessionRunning && environment_.isLiveSessionRunning()) return;
    // The function itself is posted, without `this`.
    if (environment_.release) environment_.worker.post(environment_.release);
}

}  // namespace lumenvale
