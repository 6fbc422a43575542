#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "App/Diagnostics/RunSettingsSnapshot.hpp"
#include "App/Preferences/AppSettings.hpp"
#include "Core/Diagnostics/DiagnosticsFieldValue.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Platform/System/DefaultsValue.hpp"

namespace lumenvale {

// Passes on every assignment of the settings that shape the caption display (those declared as read by the caption
// display log), with the setting's name and its new value (the layout mode as its raw string). A repeat of the value
// last passed on for that setting is skipped; the first assignment always passes, since subscribing delivers no
// value to compare with. Releasing the observer ends the subscriptions.
class LiveCaptionDisplaySettingsObserver {
public:
    using Handler = std::function<void(const std::string& setting, const DiagnosticsFieldValue& value)>;

    LiveCaptionDisplaySettingsObserver(AppSettings& settings, Handler handler) : handler_(std::move(handler)) {
        for (const AppSettings::OptionSlot* option : settings.options()) {
            if (!option->readBy(OptionReader::captionDisplayLog)) continue;
            cancellables_.push_back(
                option->subscribeChanges([this, name = std::string(option->key())](const DefaultsValue& value) {
                    handler_(name, RunSettingsSnapshot::fieldValue(value));
                }));
        }
    }
    LiveCaptionDisplaySettingsObserver(const LiveCaptionDisplaySettingsObserver&) = delete;
    LiveCaptionDisplaySettingsObserver& operator=(const LiveCaptionDisplaySettingsObserver&) = delete;

private:
    Handler handler_;
    std::vector<Subscription> cancellables_;
};

}  // namespace lumenvale
