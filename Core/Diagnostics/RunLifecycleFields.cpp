#include "Core/Diagnostics/RunLifecycleFields.hpp"

namespace lumenvale::RunLifecycleFields {

std::map<std::string, std::string> stringify(const DiagnosticsFieldMap& fields) {
    std::map<std::string, std::string> text;
    // Every kind's text is its description: the description already spells each row of the rule.
    for (const auto& [key, value] : fields) text.emplace(key, value.description());
    return text;
}

}  // namespace lumenvale::RunLifecycleFields
