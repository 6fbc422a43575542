#pragma once
#include <string>

#include "Core/Audio/AudioFormat.hpp"

namespace lumenvale {

// One source of the sound server: a microphone-like input, or the monitor of an output.
struct AudioSourceInfo {
    std::string name;         // the server's key for the source; stable across restarts
    std::string description;  // what people see
    AudioFormat format;       // the source's own rate and channel count
    bool isMonitor = false;   // the source records what an output plays
};

}  // namespace lumenvale
