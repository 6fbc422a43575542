#pragma once
#include <functional>

#include "Core/Runtime/Executors/Executor.hpp"

class QObject;

namespace lumenvale {

// The main actor: work runs on the GUI thread's event loop, in the order it was posted. A QApplication must exist
// before the first post; work posted after it is gone is dropped.
class QtMainExecutor final : public Executor {
public:
    // The process's executor.
    static QtMainExecutor& shared();

    void post(std::function<void()> work) override;
    bool isCurrent() const override;
};

}  // namespace lumenvale
