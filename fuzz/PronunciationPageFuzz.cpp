// A downloaded dictionary page decides the next fetch: whatever it holds, the clip address taken from it is https on
// the page's own host, on the default port, without user info, and in the parser's normal form.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "App/Words/VocabularyPronunciationAudioSource.hpp"
#include "Platform/Network/WebAddress.hpp"
#include "fuzz/FuzzSupport.hpp"

using namespace lumenvale;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view html(reinterpret_cast<const char*>(data), size);
    const std::string_view page = "https://dictionary.cambridge.org/dictionary/english/apple";
    for (const std::string_view directory : {"us_pron", "uk_pron"}) {
        const auto address = VocabularyPronunciationAudioSource::firstAudioURL(html, page, directory);
        if (!address) continue;
        const auto parts = WebAddress::components(*address);
        FuzzSupport::require(parts.has_value(), "a clip address that does not parse");
        FuzzSupport::require(parts->scheme == "https", "a clip address that is not https");
        FuzzSupport::require(parts->host == "dictionary.cambridge.org", "a clip address on another host");
        FuzzSupport::require(!parts->hasUserInfo, "a clip address with user info");
        FuzzSupport::require(!parts->port || *parts->port == 443, "a clip address on another port");
        FuzzSupport::require(WebAddress::absolute(*address) == address, "a clip address not in its normal form");
    }
    return 0;
}
