/*
 * Fills a settings pane with switches tied to settings, a slider for the silence limit and one row
 * for each of two permissions. The constructor builds it all; after that the slider row follows
 * the settings, and the permission rows follow the states the permissions manager publishes. The
 * callbacks hold references to the settings and the manager, so both must outlive the pane.
 * Showing the pane sets the model going.
 */
#include "App/Settings/Views/General/GeneralPane.hpp"

#include <QShowEvent>
#include <QVBoxLayout>

#include "App/Preferences/AppSettings.hpp"
#include "App/Settings/Views/Controls/RowDivider.hpp"
#include "App/Settings/Views/Controls/SGroup.hpp"
#include "App/Settings/Views/Controls/SRow.hpp"
#include "App/Settings/Views/Controls/SSliderRow.hpp"
#include "App/Settings/Views/Controls/SettingSwitch.hpp"
#include "App/Settings/Views/Controls/SettingsPaneColumn.hpp"
#include "App/Settings/Views/General/PermissionRow.hpp"
#include "App/Views/Controls/SwitchToggle.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

GeneralPane::GeneralPane(AppSettings& settings, GeneralPaneModel::Environment model, QWidget* parent)
    : QScrollArea(parent), model_(std::move(model)) {
    QVBoxLayout* column = SettingsPaneColumn::install(*this);

    // The texts are keys that are localized when the rows are made. The option is a reference into
    // the settings, so a switch works on the setting itself and this table can go once the loop is
    // done.
    struct SwitchRow {
        const char* title;
        const char* sub;
        AppSettings::Option<bool>& option;
    };
    const SwitchRow switchRows[] = {
        {"登录时启动", nullptr, settings.launchAtLogin},
        {"在任务栏中显示窗口", nullptr, settings.showTaskbarIcon},
        // Linux desktops give a program no way to keep a window out of captures: the row says so, the value is kept.
        {"共享屏幕保护", "Linux 桌面不允许程序把窗口排除在截图和屏幕共享之外：此开关只会被保存，字幕窗口仍会出现在截图和共享的屏幕里。",
         settings.screenCaptureProtected},
        {"点击状态栏图标自动开关录音", "显示字幕窗口时自动开始录音，隐藏时自动结束录音。",
         settings.launcherClickTogglesRecord},
    };
    std::vector<QWidget*> rows;
    // switches_ fills in the table's order, so moving a table line also moves its switch in what
    // switches() returns.
    for (const SwitchRow& row : switchRows) {
        SwitchToggle* toggle = settingSwitch(row.option, subscriptions_);
        switches_.push_back(toggle);
        const std::optional<QString> sub = row.sub ? std::optional(qt(localized(row.sub))) : std::nullopt;
        rows.push_back(new SRow(qt(localized(row.title)), sub, false, toggle));
        // The last switch gets a divider too, because the slider row comes right after it.
        rows.push_back(new RowDivider);
    }
    // The slider moves over positions, not minutes: 0 to 8 by 1 gives nine stops, and AppSettings
    // turns a position into minutes and back. The text beside it is made from the stored minutes,
    // not from the position.
    inactivityRow_ = new SSliderRow(
        qt(localized("无声音自动结束")),
        [&settings] {
            return qt(GeneralPaneModel::audioInactivityAutoStopValueText(settings.audioInactivityAutoStopMinutes.get()));
        },
        qt(localized("持续未检测到声音时自动结束字幕。选择“不自动结束”可保持会话运行。")),
        DoubleBinding{
            .get =
                [&settings] {
                    return static_cast<double>(
                        AppSettings::audioInactivityAutoStopSliderIndex(settings.audioInactivityAutoStopMinutes.get()));
                },
            .set =
                [&settings](double value) {
                    settings.audioInactivityAutoStopMinutes =
                        AppSettings::audioInactivityAutoStopMinutesForSliderValue(value);
                },
        },
        0, 8, 1);
    // The slider has no copy of its value, so following the settings is how the row learns of a
    // change made elsewhere.
    inactivityRow_->follow(settings.objectWillChange(), model_.environment().mainExecutor);
    rows.push_back(inactivityRow_);
    column->addWidget(new SGroup(QString(), rows));

    PermissionsManager& permissions = model_.environment().permissions;
    // This row opens the screenCapture kind of settings, though its state is systemAudio. The
    // answer of openSettings decides whether the row shows its failure note.
    systemAudioRow_ = new PermissionRow(
        qt(localized("系统音频录制")), qt(localized("只访问系统声音，不录制屏幕内容")), permissions.systemAudio.get(),
        std::nullopt, [&permissions] { return permissions.openSettings(PermissionsManager::Kind::screenCapture); });
    systemAudioRow_->follow(permissions.systemAudio, model_.environment().mainExecutor);
    speechRow_ = new PermissionRow(
        qt(localized("语音识别")), qt(localized("把声音转录成文字")), permissions.speech.get(), std::nullopt,
        [&permissions] { return permissions.openSettings(PermissionsManager::Kind::speechRecognition); });
    speechRow_->follow(permissions.speech, model_.environment().mainExecutor);
    column->addWidget(new SGroup(qt(localized("权限")), {systemAudioRow_, new RowDivider, speechRow_}));
    column->addStretch(1);
}

void GeneralPane::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // A spontaneous show comes from the window system, such as a minimised window being restored,
    // and does not count as appearing. When the program hides the pane and shows it again,
    // appear() is called again.
    if (!event->spontaneous()) model_.appear();
}

}  // namespace lumenvale
