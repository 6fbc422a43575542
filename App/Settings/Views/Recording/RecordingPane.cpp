/*
 * Keeps two switches and the lossless row's explanation in step with two boolean options of the
 * settings store. A click writes its option and refreshes at once, while a change announced by the
 * store queues the same refresh on the main executor. Both paths end in refresh(), which reads the
 * store again, so the pane keeps no copy of the values that could drift.
 */
#include "App/Settings/Views/Recording/RecordingPane.hpp"

#include <QSignalBlocker>
#include <QVBoxLayout>

#include "App/Preferences/AppSettings.hpp"
#include "App/Settings/Views/Controls/RowDivider.hpp"
#include "App/Settings/Views/Controls/SGroup.hpp"
#include "App/Settings/Views/Controls/SRow.hpp"
#include "App/Settings/Views/Controls/SettingsRowText.hpp"
#include "App/Settings/Views/Controls/WrappingText.hpp"
#include "App/Views/Controls/SwitchToggle.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace RecordingPaneParts {

// The Chinese text is itself the lookup key, so rewording a literal in this pane also changes
// which translation is looked up.
QString tr(std::string_view key) { return qt(localized(key)); }

}  // namespace RecordingPaneParts

RecordingPane::RecordingPane(AppSettings& settings, Executor& mainExecutor, QWidget* parent)
    : QWidget(parent), settings_(settings) {
    using RecordingPaneParts::tr;
    // The click handler holds a reference to the option inside the store, not a copy, so the store
    // must outlive the pane.
    const auto bind = [this](AppSettings::Option<bool>& option) {
        auto* toggle = new SwitchToggle(option.get());
        connect(toggle, &SwitchToggle::clicked, this, [this, &option](bool on) {
            option = on;
            refresh();
        });
        return toggle;
    };
    recordToggle_ = bind(settings.recordWhileCaptioning);
    losslessToggle_ = bind(settings.recordLosslessAudio);
    recordRow_ =
        new SRow(tr("生成字幕同时录音"), tr("开启后，每次实时字幕会话会保留一份音频，供历史回放、导出和后续分析使用。"),
                 false, recordToggle_);
    losslessRow_ = new SRow(tr("录制无损音频"), tr(losslessDescription(settings.recordLosslessAudio.get())), false,
                            losslessToggle_);
    group_ = new SGroup(QString(), {recordRow_, new RowDivider, losslessRow_});

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(horizontalPadding, topPadding, horizontalPadding, bottomPadding);
    stack->setSpacing(0);
    stack->addWidget(group_);
    // Takes up the spare height, so the group stays at the top of a tall window.
    stack->addStretch(1);

    storeWillChange_ = settings.objectWillChange().connect(mainExecutor, [this] { refresh(); });
}

RecordingPane::~RecordingPane() = default;

std::string_view RecordingPane::losslessDescription(bool lossless) {
    return lossless ? "保存 WAV/PCM 原始音频，文件更大，保留完整采集质量。"
                    : "实时采集仍先写 WAV；停止收尾时压缩为 M4A/AAC，历史记录只保留压缩音频。";
}

void RecordingPane::refresh() {
    for (const auto& [toggle, isOn] : {std::pair{recordToggle_, settings_.recordWhileCaptioning.get()},
                                       std::pair{losslessToggle_, settings_.recordLosslessAudio.get()}}) {
        // Lives for one pass of the loop, so each toggle is silent only while the stored value is
        // put into it.
        const QSignalBlocker quiet(toggle);
        toggle->setChecked(isOn);
    }
    losslessRow_->text()->subText()->setText(
        RecordingPaneParts::tr(losslessDescription(settings_.recordLosslessAudio.get())));
}

}  // namespace lumenvale
