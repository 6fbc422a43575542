// The update feed comes from the network: whatever it holds, the parser either rejects it or gives items that keep
// every rule of the format, and the same body always gives the same answer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "App/Updates/QtAppcastParser.hpp"
#include "App/Updates/SoftwareVersion.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Platform/Network/WebAddress.hpp"
#include "fuzz/FuzzSupport.hpp"

using namespace lumenvale;

namespace {

// The ranges are spelled out in ASCII, so the locale has no say. A byte of 0x80 or above matches
// none of them, whether char is signed or not.
bool isChannelCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The length is passed along because the input has no terminator and may contain zero bytes.
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const QtAppcastParser parser;
    const auto items = parser.parse(body);
    // This compares the optional results, so two rejections count as the same answer.
    FuzzSupport::require(parser.parse(body) == items, "the same feed read twice gave two answers");
    if (!items) return 0;
    for (const auto& item : *items) {
        FuzzSupport::require(SoftwareVersion::parts(item.version).has_value(), "an item whose version is none");
        const std::string_view shown = item.displayVersion;
        // The limit counts bytes, not characters: 30 characters of three bytes each make 90 and
        // are too long.
        FuzzSupport::require(!shown.empty() && shown.size() <= 64 && UnicodeText::isValidUtf8(shown),
                             "a display version out of its bounds");
        for (const char c : shown) {
            // Without the cast, a byte such as 0xE5 would be negative where char is signed, fall
            // below 0x20 and fail a valid non-ASCII version.
            FuzzSupport::require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F,
                                 "a display version with a control character");
        }
        // An item may have no channel at all, but one that is present must not be empty.
        if (item.channel) {
            FuzzSupport::require(!item.channel->empty() && item.channel->size() <= 32, "a channel out of its bounds");
            for (const char c : *item.channel) {
                FuzzSupport::require(isChannelCharacter(c), "a channel with a character it may not hold");
            }
        }
        const auto notes = WebAddress::components(item.releaseNotesURL);
        // The address must have parsed before its scheme and host are looked at, so the order of
        // these conditions matters.
        FuzzSupport::require(
            item.releaseNotesURL.size() <= 2048 && notes && notes->scheme == "https" && !notes->host.empty(),
            "release notes that are not an https address with a host");
    }
    return 0;
}
