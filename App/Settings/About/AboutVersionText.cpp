/*
 * Builds the version line by cutting the build at its spaces and filling the placeholders of a
 * localised format. Which of two formats is used depends on whether the build holds a space.
 */
#include "App/Settings/About/AboutVersionText.hpp"

#include <vector>

#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {
namespace about_version_text {

// Split at every single space: two spaces in a row give an empty part, which joining keeps as a double space.
std::vector<std::string> splitAtSpaces(const std::string& text) {
    // Starts with one empty part, so back() and front() are valid even for an empty text.
    std::vector<std::string> parts(1);
    for (const char c : text) {
        if (c == ' ') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

// Replaces the first placeholder still left, so calls must follow the order in the format; without
// a placeholder the text stays as it is.
void fill(std::string& format, const std::string& value) {
    if (const auto at = format.find("%@"); at != std::string::npos) format.replace(at, 2, value);
}

}  // namespace about_version_text

std::string aboutVersionText(const std::optional<std::string>& shortVersion, const std::optional<std::string>& build) {
    using namespace about_version_text;
    const std::string version = shortVersion.value_or("0.1");
    const std::string wholeBuild = build.value_or("1");
    const std::vector<std::string> parts = splitAtSpaces(wholeBuild);
    if (parts.size() < 2) {
        std::string text = localized("版本 %@（%@)");
        fill(text, version);
        fill(text, wholeBuild);
        return text;
    }
    // For the build "12 abc def" the parts are "12", "abc" and "def", so `rest` becomes "abc def".
    std::string rest;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (i > 1) rest += ' ';
        rest += parts[i];
    }
    std::string text = localized("版本 %@（%@) %@");
    fill(text, version);
    fill(text, parts.front());
    fill(text, rest);
    return text;
}

}  // namespace lumenvale
