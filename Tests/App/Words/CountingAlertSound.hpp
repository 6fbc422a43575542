#pragma once
#include "App/Words/AlertSound.hpp"

namespace lumenvale {

// Counts the alerts instead of sounding them.
class CountingAlertSound final : public AlertSound {
public:
    void play() override { ++count; }
    int count = 0;
};

}  // namespace lumenvale
