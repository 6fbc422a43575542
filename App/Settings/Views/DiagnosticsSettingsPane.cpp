/*
 * Puts one group of rows in a vertically scrolling pane: the storage section first, then the rows
 * made from the settings. The constructor gets the settings and services from its caller, while
 * makeShared fills them in with the application's shared ones.
 */
#include "App/Settings/Views/DiagnosticsSettingsPane.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "App/AppState/AppSettings.hpp"
#include "App/History/RecordingCatalog.hpp"
#include "App/Services/QtMainExecutor.hpp"
#include "App/Services/QtPasteboard.hpp"
#include "App/Services/QtWorkspaceOpener.hpp"
#include "App/Settings/Views/RecordingDiagnosticsSettingsSection.hpp"
#include "App/Settings/Views/SGroup.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Log/LumenvalePaths.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/NotificationCenter.hpp"
#include "Core/Runtime/ThreadPool.hpp"

namespace lumenvale {

DiagnosticsSettingsPane::DiagnosticsSettingsPane(AppSettings& settings,
                                                 DiagnosticsStorageSettingsSection::Environment storage,
                                                 QWidget* parent)
    : QScrollArea(parent), storage_(new DiagnosticsStorageSettingsSection(std::move(storage))) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // No sideways scroll bar is needed as a rule: the resizable content is fitted to the pane's
    // width, as long as its minimum width allows.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);

    std::vector<QWidget*> rows{storage_};
    for (QWidget* row : RecordingDiagnosticsSettingsSection::rows(settings)) rows.push_back(row);
    auto* group = new SGroup(qt(localized("诊断与录音")), rows);
    // The maximum covers the insets too: 720 px less 12 on either side leaves 696 for the group.
    group->setMaximumWidth(maximumContentWidth - 2 * horizontalInset);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(horizontalInset, topInset, horizontalInset, bottomInset);
    column->setSpacing(0);
    // The group keeps to the top left of a larger pane, and the stretch after it takes the spare
    // height.
    column->addWidget(group, 0, Qt::AlignLeft | Qt::AlignTop);
    column->addStretch(1);
    setWidget(content);
}

DiagnosticsSettingsPane* DiagnosticsSettingsPane::makeShared() {
    // The pane has no parent yet, so the caller must give it one or delete it. The directory
    // callback is only handed over here; it blocks whoever calls it and drops the result, so its
    // caller does not learn of a failure.
    return new DiagnosticsSettingsPane(
        AppSettings::shared(),
        {
            .mainExecutor = QtMainExecutor::shared(),
            .worker = ThreadPool::shared(),
            .notifications = NotificationCenter::shared(),
            .opener = QtWorkspaceOpener::shared(),
            .pasteboard = QtPasteboard::shared(),
            .appSupportBase = LumenvalePaths::appSupportBase(),
            .prepareDirectories = [] { (void)RecordingCatalog::shared().prepareDirectoriesBlocking(); },
            .lookup = DiagnosticsCommandBuilder::processEnvironment(),
            .options = {},
        });
}

}  // namespace lumenvale
