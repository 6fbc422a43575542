#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/Preferences/AppSettings.hpp"
#include "Core/Diagnostics/DiagnosticsFieldValue.hpp"
#include "Core/Runtime/Subscription.hpp"

namespace lumenvale {

// Passes on every assignment of the twelve settings that shape the caption display, with the setting's name and
// its new value (the layout mode as its raw string). A repeat of the value last passed on for that setting is
// skipped; the first assignment always passes, since subscribing delivers no value to compare with. Releasing the
// observer ends the subscriptions.
class LiveCaptionDisplaySettingsObserver {
public:
    using Handler = std::function<void(const std::string& setting, const DiagnosticsFieldValue& value)>;

    LiveCaptionDisplaySettingsObserver(AppSettings& settings, Handler handler) : handler_(std::move(handler)) {
        const auto same = [](const auto& value) { return DiagnosticsFieldValue(value); };
        observe(settings.subtitleLayoutMode,
                [](SubtitleLayoutMode mode) { return DiagnosticsFieldValue(std::string(toString(mode))); });
        observe(settings.swapCaptionOrder, same);
        observe(settings.translationBackend, same);
        observe(settings.translationTargetLanguage, same);
        observe(settings.smoothStreaming, same);
        observe(settings.smoothPaceMS, same);
        observe(settings.sourceFontSize, same);
        observe(settings.translationFontSize, same);
        observe(settings.bgOpacity, same);
        observe(settings.highlightChanges, same);
        observe(settings.softCaptionEnabled, same);
        observe(settings.softCaptionStableSeconds, same);
    }
    LiveCaptionDisplaySettingsObserver(const LiveCaptionDisplaySettingsObserver&) = delete;
    LiveCaptionDisplaySettingsObserver& operator=(const LiveCaptionDisplaySettingsObserver&) = delete;

private:
    template <class T, class Map>
    void observe(const AppSettings::Option<T>& option, Map map) {
        auto last = std::make_shared<std::optional<T>>();
        cancellables_.push_back(option.publisher().subscribe(
            [this, name = std::string(option.key()), last, map](const T& value) {
                if (*last == value) return;
                *last = value;
                handler_(name, map(value));
            }));
    }

    Handler handler_;
    std::vector<Subscription> cancellables_;
};

}  // namespace lumenvale
