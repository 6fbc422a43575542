#pragma once
#include <optional>
#include <string_view>
#include <vector>

#include "App/Updates/Results/AppcastItem.hpp"

namespace lumenvale {

// Reads the update feed, which is outside input and read as data only. The format, UTF-8 XML:
//
//   <appcast>
//     <item>
//       <version>0.2.0</version>                  numbers separated by dots (SoftwareVersion)
//       <displayVersion>0.2 预览版</displayVersion>  1 to 64 bytes, no control characters
//       <channel>beta</channel>                   optional; 1 to 32 of A-Z a-z 0-9 . _ -
//       <releaseNotes>https://…</releaseNotes>    an https address with a host, at most 2048 bytes
//     </item>
//     …
//   </appcast>
//
// Each item has each of its elements once and nothing else but whitespace; elements of other names are ignored
// (with their content) so that later feeds can add fields. A document type declaration, XML that is not well
// formed or any item that breaks these rules rejects the whole feed. No items is a valid feed. Implementations are
// thread-safe.
class AppcastParser {
public:
    virtual ~AppcastParser() = default;
    // The items in feed order, or nothing when the feed breaks the format.
    virtual std::optional<std::vector<AppcastItem>> parse(std::string_view body) const = 0;
};

}  // namespace lumenvale
