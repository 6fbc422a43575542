#pragma once
#include <string_view>

namespace lumenvale {

// Opens the desktop's settings at the place an address names.
class SystemSettingsOpener {
public:
    // The privacy pages are addressed by this text followed by the page's anchor.
    static constexpr std::string_view privacyAddressPrefix = "x-apple.systempreferences:com.apple.preference.security?";

    virtual ~SystemSettingsOpener() = default;

    // False when this desktop has nothing to open for the address; nothing happens then.
    virtual bool open(std::string_view address) = 0;
};

}  // namespace lumenvale
