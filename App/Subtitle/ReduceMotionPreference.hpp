#pragma once

namespace lumenvale {

// The desktop's wish for less motion on screen (animations turned off).
class ReduceMotionPreference {
public:
    virtual ~ReduceMotionPreference() = default;
    virtual bool reduceMotion() const = 0;
};

}  // namespace lumenvale
