/*
 * Shows a diagnostics level with several values as a plain on-off switch. A click goes through a
 * rule that decides which level to write, if any, and a published level change sets the switch
 * through the same on-off test. The level in the settings is the one source of truth, so both
 * paths end by reading the switch's position from it.
 */
#include "App/Settings/Views/Advanced/SessionDiagnosticsToggleRow.hpp"

#include <QSignalBlocker>
#include <QVBoxLayout>

#include "App/Preferences/AppSettings.hpp"
#include "App/Settings/Advanced/SessionDiagnosticsSwitch.hpp"
#include "App/Settings/Views/Controls/SRow.hpp"
#include "App/Views/Controls/SwitchToggle.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

SessionDiagnosticsToggleRow::SessionDiagnosticsToggleRow(AppSettings& settings, QWidget* parent)
    : QWidget(parent),
      settings_(settings),
      toggle_(new SwitchToggle(SessionDiagnosticsSwitch::isOn(settings.diagnosticsLevel.get()))) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SRow(qt(localized("保存会议性能与回放日志")),
                               qt(localized("默认仅保存核心生命周期日志；打开后额外保存 perf、events、timeline、"
                                            "translation 和配置快照。")),
                               false, toggle_));
    connect(toggle_, &SwitchToggle::clicked, this, [this](bool on) { switchTo(on); });
    // The level may change elsewhere (the level menu, a preset); the switch follows it.
    levelChanges_ = settings_.diagnosticsLevel.publisher().subscribe([this](const DiagnosticsLevel& level) {
        const QSignalBlocker quiet(toggle_);
        toggle_->setChecked(SessionDiagnosticsSwitch::isOn(level));
    });
}

void SessionDiagnosticsToggleRow::switchTo(bool on) {
    // The rule sees the current level as well as the wanted position and returns an empty optional
    // when there is nothing to write.
    if (const auto level = SessionDiagnosticsSwitch::levelAfter(settings_.diagnosticsLevel.get(), on)) {
        settings_.diagnosticsLevel = *level;
    }
    // A click that wrote nothing leaves the switch as the level says.
    const QSignalBlocker quiet(toggle_);
    // The level is read again here because the assignment above may have changed it.
    toggle_->setChecked(SessionDiagnosticsSwitch::isOn(settings_.diagnosticsLevel.get()));
}

}  // namespace lumenvale
