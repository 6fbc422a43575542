#pragma once
#include <optional>
#include <string_view>
#include <vector>

#include "App/Updates/AppcastParser.hpp"

namespace lumenvale {

// The update feed read with QXmlStreamReader, as data: no document type, no entities of its own, nothing fetched.
class QtAppcastParser final : public AppcastParser {
public:
    std::optional<std::vector<AppcastItem>> parse(std::string_view body) const override;
};

}  // namespace lumenvale
