#pragma once

namespace lumenvale {

// The system's alert sound: the one signal that something the user asked for could not be done.
class AlertSound {
public:
    virtual ~AlertSound() = default;
    // Main thread; returns at once.
    virtual void play() = 0;
};

}  // namespace lumenvale
