#pragma once
#include <string>

namespace lumenvale {

// What the sound server says about its defaults.
struct AudioServerInfo {
    std::string defaultSinkName;
    std::string defaultSourceName;
};

}  // namespace lumenvale
