#pragma once
#include <optional>
#include <string>

namespace lumenvale {

// The desktop's setting for a double click on a title bar, in the words titleBarPressAction reads:
// "Minimize", "None", another value (zoom), or none when the desktop has no such setting.
class TitleBarDoubleClickPreference {
public:
    virtual ~TitleBarDoubleClickPreference() = default;
    virtual std::optional<std::string> actionOnDoubleClick() const = 0;
};

}  // namespace lumenvale
