#pragma once
#include <functional>
#include <utility>

#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Events/WeakToken.hpp"

namespace lumenvale {

// Posts `work` to `executor` and runs it only if the token's owner still exists when it comes up, holding a
// WeakToken::Lock while it runs. Work for an owner that is gone is dropped without running.
inline void postIfAlive(Executor& executor, WeakToken token, std::function<void()> work) {
    executor.post([token = std::move(token), work = std::move(work)] {
        if (const WeakToken::Lock lock = token.lock()) work();
    });
}

}  // namespace lumenvale
