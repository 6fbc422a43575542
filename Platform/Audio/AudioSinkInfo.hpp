#pragma once
#include <string>

#include "Core/Audio/AudioFormat.hpp"

namespace lumenvale {

// One output of the sound server and the source that records what it plays.
struct AudioSinkInfo {
    std::string name;
    std::string monitorSourceName;
    AudioFormat format;
};

}  // namespace lumenvale
