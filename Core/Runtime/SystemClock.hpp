#pragma once
#include "Core/Runtime/Executors/Clock.hpp"

namespace lumenvale {

// The real clocks: the system clock for wall time, the steady clock for monotonic time.
class SystemClock final : public Clock {
public:
    double wallNow() const override;
    double monotonicNow() const override;
    static SystemClock& shared();
};

}  // namespace lumenvale
