#include "App/Settings/Views/Shortcuts/ShortcutsPane.hpp"

#include <QHideEvent>
#include <QShowEvent>
#include <QVBoxLayout>
#include <array>

#include "App/Input/KeyboardLayout.hpp"
#include "App/Preferences/AppSettings.hpp"
#include "App/Preferences/ShortcutFixedPart.hpp"
#include "App/Settings/Views/Controls/RowDivider.hpp"
#include "App/Settings/Views/Controls/SGroup.hpp"
#include "App/Settings/Views/Controls/SRow.hpp"
#include "App/Settings/Views/Controls/SettingsPaneColumn.hpp"
#include "App/Settings/Views/Shortcuts/ShortcutRow.hpp"
#include "App/Views/Controls/PushButton.hpp"

namespace lumenvale {

namespace shortcutsPaneDetail {

// How each row of the fixed-parts table looks, in the same order.
std::array<ShortcutRow::Look, 9> rowLooks() {
    return {{
        {QStringLiteral("切换排版模式"), "text.alignleft", std::nullopt},
        {QStringLiteral("原文/译文上下交换"), "arrow.up.arrow.down", std::nullopt},
        {QStringLiteral("复制双语字幕"), "doc.on.doc.fill", std::nullopt},
        {QStringLiteral("复制原文"), "doc.text.fill", std::nullopt},
        {QStringLiteral("清空屏幕字幕"), "eraser.fill", std::nullopt},
        {QStringLiteral("窗口置顶开关"), "pin.fill", std::nullopt},
        {QStringLiteral("显示历史记录"), "clock.fill", std::nullopt},
        {QStringLiteral("显示/隐藏字幕窗体"), std::nullopt, LucideIconKind::captions},
        {QStringLiteral("启动录音转录"), "waveform.mid", std::nullopt},
    }};
}
static_assert(std::tuple_size_v<decltype(rowLooks())> == std::tuple_size_v<decltype(shortcutFixedParts)>);

}  // namespace shortcutsPaneDetail

ShortcutsPane::ShortcutsPane(Environment environment, QWidget* parent)
    : QScrollArea(parent), environment_(std::move(environment)) {
    QVBoxLayout* column = SettingsPaneColumn::install(*this);

    std::vector<QWidget*> shortcutRows;
    const auto looks = shortcutsPaneDetail::rowLooks();
    for (std::size_t index = 0; index < shortcutFixedParts.size(); ++index) {
        if (index > 0) shortcutRows.push_back(new RowDivider);
        auto* row = new ShortcutRow(shortcutFixedParts[index], looks[index], *this);
        rows_.push_back(row);
        shortcutRows.push_back(row);
    }
    column->addWidget(new SGroup(QString(), shortcutRows));

    reset_ = new PushButton(QStringLiteral("恢复默认"), PushButton::Kind::danger,
                            {.leadingSystemImage = "arrow.counterclockwise", .height = 28, .minWidth = 96},
                            [this] { environment_.settings.resetShortcutDefaults(); });
    column->addWidget(
        new SGroup(QStringLiteral("配置重置"),
                   {new SRow(QStringLiteral("恢复默认快捷键"),
                             QStringLiteral("将所有快捷键的设置项恢复为系统出厂初始状态。"), false, reset_)}));

    // The store announces before it stores: the rows read the new values on the next turn.
    settingsWillChange_ =
        environment_.settings.objectWillChange().connect(environment_.mainExecutor, [this] { refresh(); });
}

ShortcutsPane::~ShortcutsPane() {
    settingsWillChange_ = {};
    // The rows go with the pane; their monitors go first, while the pane they ask is whole.
    setRecordingRowId(std::nullopt);
}

void ShortcutsPane::setRecordingRowId(std::optional<std::string> rowId) {
    if (rowId == recordingRowId_) return;
    recordingRowId_ = std::move(rowId);
    // A row may set it again (a fixed row refuses); the others then see that value.
    const std::optional<std::string> announced = recordingRowId_;
    for (ShortcutRow* row : rows_) {
        if (recordingRowId_ != announced) break;
        row->recordingRowIdChanged(announced);
    }
}

void ShortcutsPane::refresh() {
    for (ShortcutRow* row : rows_) {
        row->imposeFixedParts();
        row->refresh();
    }
}

void ShortcutsPane::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    refresh();
}

void ShortcutsPane::hideEvent(QHideEvent* event) {
    // Hidden with its window or replaced by another section: no monitor may outlive the sight of its row.
    setRecordingRowId(std::nullopt);
    QScrollArea::hideEvent(event);
}

}  // namespace lumenvale
