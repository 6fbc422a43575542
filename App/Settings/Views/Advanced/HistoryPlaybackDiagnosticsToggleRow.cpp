/*
 * Binds a switch row to one stored flag in both directions. A click writes the flag, and a change
 * published by the flag, wherever it came from, sets the switch again.
 */
#include "App/Settings/Views/Advanced/HistoryPlaybackDiagnosticsToggleRow.hpp"

#include <QSignalBlocker>
#include <QVBoxLayout>

#include "App/Preferences/AppSettings.hpp"
#include "App/Settings/Views/Controls/SRow.hpp"
#include "App/Views/Controls/SwitchToggle.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

HistoryPlaybackDiagnosticsToggleRow::HistoryPlaybackDiagnosticsToggleRow(AppSettings& settings, QWidget* parent)
    : QWidget(parent), toggle_(new SwitchToggle(settings.historyPlaybackDiagnosticsEnabled.get())) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SRow(qt(localized("历史播放诊断")),
                               qt(localized("默认关闭；排查历史页 CPU、滚动或播放高占用时写入播放进度、seek "
                                            "和活跃句摘要。")),
                               false, toggle_));
    // The handler keeps the settings by reference, so they must outlive the row.
    connect(toggle_, &SwitchToggle::clicked, this,
            [&settings](bool on) { settings.historyPlaybackDiagnosticsEnabled = on; });
    flagChanges_ = settings.historyPlaybackDiagnosticsEnabled.publisher().subscribe([this](const bool& on) {
        // The switch's signals are held back while it follows the flag, so that following a change
        // cannot come back as another write.
        const QSignalBlocker quiet(toggle_);
        toggle_->setChecked(on);
    });
}

}  // namespace lumenvale
