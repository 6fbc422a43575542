#pragma once
#include <string>
#include <utility>
#include <vector>

namespace lumenvale {

// One GET over https.
struct HttpsRequest {
    std::string url;
    // Sent as they are, in order ("User-Agent", "Mozilla/5.0 Lumenvale").
    std::vector<std::pair<std::string, std::string>> headers;
    // The hosts the address and every redirect may be on (lower case); empty allows any host.
    std::vector<std::string> allowedHosts;
};

}  // namespace lumenvale
