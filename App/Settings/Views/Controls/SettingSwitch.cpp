#include "App/Settings/Views/Controls/SettingSwitch.hpp"

#include <QPointer>
#include <QSignalBlocker>

#include "App/Views/Controls/SwitchToggle.hpp"

namespace lumenvale {

SwitchToggle* settingSwitch(AppSettings::Option<bool>& option, std::vector<Subscription>& keep) {
    auto* toggle = new SwitchToggle(option.get());
    QObject::connect(toggle, &SwitchToggle::clicked, toggle, [&option](bool on) { option = on; });
    // Announced before the value is stored; the announcement carries the new value.
    keep.push_back(option.publisher().subscribe([toggle = QPointer<SwitchToggle>(toggle)](const bool& on) {
        if (toggle == nullptr) return;
        const QSignalBlocker quiet(toggle);
        toggle->setChecked(on);
    }));
    return toggle;
}

}  // namespace lumenvale
