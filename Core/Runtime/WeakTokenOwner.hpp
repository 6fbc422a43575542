#pragma once
#include <memory>

#include "Core/Runtime/Events/WeakToken.hpp"

namespace lumenvale {

// The owning side of a liveness token. An object that hands callbacks to other threads, timers or executors
// holds one as its LAST member, so it dies first, before anything the callbacks could use, and gives each
// callback a token() (or uses postIfAlive). An owner whose destructor body stops things that callbacks touch calls
// invalidate() first. Not copyable or movable: the tokens stand for this object.
class WeakTokenOwner {
public:
    WeakTokenOwner() = default;
    ~WeakTokenOwner() { state_->invalidate(); }
    WeakTokenOwner(const WeakTokenOwner&) = delete;
    WeakTokenOwner& operator=(const WeakTokenOwner&) = delete;

    WeakToken token() const { return WeakToken(state_); }
    // Every token reads dead from now on; waits until no other thread holds a WeakToken::Lock. Idempotent.
    void invalidate() { state_->invalidate(); }

private:
    const std::shared_ptr<WeakToken::State> state_ = std::make_shared<WeakToken::State>();
};

}  // namespace lumenvale
