/*
 * Shows what the diagnostics folder holds and offers buttons to open, copy or re-read it.
 * refresh() posts a read to the worker, the result returns through the main executor to
 * applySnapshot(), and rebuild() recreates the rows if anything differs. A generation number drops
 * results that a later request has overtaken, and both hops check the liveness token. While the
 * section is visible, run notifications start the same cycle, as do the button actions when they
 * finish.
 */
#include "App/Settings/Views/Advanced/DiagnosticsStorageSettingsSection.hpp"

#include <QVBoxLayout>
#include <utility>

#include "App/Desktop/DesktopOpener.hpp"
#include "App/Diagnostics/SessionDiagnosticsRecorder.hpp"
#include "App/DiagnosticsUI/Views/DiagnosticsRunStatusBadgesView.hpp"
#include "App/DiagnosticsUI/Views/DiagnosticsStatusPill.hpp"
#include "App/Settings/Views/Advanced/DiagnosticsButtonGroup.hpp"
#include "App/Settings/Views/Advanced/DiagnosticsStackedRow.hpp"
#include "App/Settings/Views/Controls/RowDivider.hpp"
#include "App/Settings/Views/Controls/SControlRow.hpp"
#include "App/Settings/Views/Controls/SRow.hpp"
#include "App/Views/Controls/PushButton.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Events/PostIfAlive.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace {

// There is no default case, so a compiler that checks enum switches can point out a tone added
// later.
DiagnosticsStatusPill::Tone storageSectionPillTone(DiagnosticsStorageSnapshot::Tone tone) {
    switch (tone) {
        case DiagnosticsStorageSnapshot::Tone::pass: return DiagnosticsStatusPill::Tone::pass;
        case DiagnosticsStorageSnapshot::Tone::warning: return DiagnosticsStatusPill::Tone::warning;
        case DiagnosticsStorageSnapshot::Tone::failure: return DiagnosticsStatusPill::Tone::failure;
        case DiagnosticsStorageSnapshot::Tone::neutral: break;
    }
    return DiagnosticsStatusPill::Tone::neutral;
}

}  // namespace

// The later initialisers read environment_, not the parameter, which has been moved from by then;
// environment_ must therefore stay declared ahead of actions_ and snapshot_. The first snapshot is
// made without a base folder, so there are rows to show before the worker has read anything.
DiagnosticsStorageSettingsSection::DiagnosticsStorageSettingsSection(Environment environment, QWidget* parent)
    : QWidget(parent),
      environment_(std::move(environment)),
      actions_({environment_.mainExecutor, environment_.worker, environment_.opener, environment_.clipboard,
                environment_.appSupportBase, environment_.prepareDirectories, environment_.lookup}),
      snapshot_(DiagnosticsStorageSnapshot::make(std::nullopt, environment_.options)),
      layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // Called directly because applySnapshot() builds nothing when the first read equals the
    // starting snapshot.
    rebuild();
    refresh();
}

DiagnosticsStorageSettingsSection::~DiagnosticsStorageSettingsSection() {
    // A worker may be reading for this section: let it finish before the members it uses go.
    liveness_.invalidate();
}

void DiagnosticsStorageSettingsSection::refresh() {
    // With requests 4 and 5 both under way, only the result of 5 is applied, whichever finishes
    // first.
    const std::uint64_t generation = ++generation_;
    environment_.worker.post([this, token = liveness_.token(), generation] {
        std::optional<DiagnosticsStorageSnapshot> read;
        {
            // Held for the whole read, since environment_ belongs to the section. A failed lock
            // means the section is going away, and the job ends without a result.
            const WeakToken::Lock lock = token.lock();
            if (!lock) return;
            read = DiagnosticsStorageSnapshot::make(environment_.appSupportBase, environment_.options);
        }
        postIfAlive(environment_.mainExecutor, token, [this, generation, read = std::move(*read)]() mutable {
            // A refresh asked for later is on its way with newer contents.
            if (generation != generation_) return;
            applySnapshot(std::move(read));
        });
    });
}

// Counts every snapshot that arrives, unchanged ones included. The comparison has to come before
// the move, which overwrites the old value; an equal snapshot leaves the existing rows and buttons
// in place.
void DiagnosticsStorageSettingsSection::applySnapshot(DiagnosticsStorageSnapshot snapshot) {
    ++applied_;
    const bool same = snapshot == snapshot_;
    snapshot_ = std::move(snapshot);
    if (!same) rebuild();
}

void DiagnosticsStorageSettingsSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    runUpdates_ = environment_.notifications.addObserver(SessionDiagnosticsRecorder::runDidUpdateNotification,
                                                         environment_.mainExecutor,
                                                         [this](const std::any&) { refresh(); });
    // Catches up on runs that changed while the section was hidden and had no subscription. As the
    // observer is already registered, an update arriving during this read starts a newer one.
    refresh();
}

void DiagnosticsStorageSettingsSection::hideEvent(QHideEvent* event) {
    runUpdates_ = Subscription();
    QWidget::hideEvent(event);
}

// The title is a localisation key, while the icon name is passed on as it is. The button has no
// parent yet, so the caller must put it into a layout or group.
PushButton* DiagnosticsStorageSettingsSection::makeButton(const char* title, const char* icon,
                                                          std::function<void()> action) {
    return new PushButton(qt(localized(title)), PushButton::Kind::normal,
                          PushButton::Shape{std::string(icon), false, buttonHeight, buttonMinWidth}, std::move(action));
}

// The directories are prepared on the worker first, so that the folder can exist by the time the
// main executor opens it. prepareDirectories may be empty, and calling an empty std::function
// would throw. The closing refresh() picks up whatever the preparation changed.
void DiagnosticsStorageSettingsSection::openDiagnosticsFolder() {
    environment_.worker.post([this, token = liveness_.token()] {
        {
            const WeakToken::Lock lock = token.lock();
            if (!lock) return;
            if (environment_.prepareDirectories) environment_.prepareDirectories();
        }
        postIfAlive(environment_.mainExecutor, token, [this] {
            environment_.opener.openFolder(DiagnosticsCatalog::diagnosticsDirectory(environment_.appSupportBase));
            refresh();
        });
    });
}

// Reassigns folderButton_, badges_, latestRunActions_, reportActions_ and auditPill_, so a pointer
// to one of these widgets must not be kept across a changed snapshot.
void DiagnosticsStorageSettingsSection::rebuild() {
    // The rows are made anew for each snapshot: their texts come from it. Old rows go after the current event, as
    // one of their buttons may be what is running now.
    while (QLayoutItem* item = layout_->takeAt(0)) {
        // takeAt() hands over the layout item but not its widget, so the two are disposed of
        // separately. Hiding the widget keeps it from showing among the new rows until its
        // deferred deletion runs.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Each button's closure copies this, because the local ends with rebuild() while the buttons
    // live on.
    const auto refreshAfter = [this] { refresh(); };

    folderButton_ = makeButton("打开文件夹", "folder", [this] { openDiagnosticsFolder(); });
    layout_->addWidget(new SControlRow(qt(localized("会议分析数据")),
                                       qt(localized("打开保存 timeline、events 和性能日志的 Diagnostics 文件夹。")),
                                       folderValueWidth, folderButton_));
    layout_->addWidget(new RowDivider);

    auto* runContent = new QWidget;
    auto* runColumn = new QVBoxLayout(runContent);
    runColumn->setContentsMargins(0, 0, 0, 0);
    runColumn->setSpacing(contentSpacing);
    badges_ = new DiagnosticsRunStatusBadgesView(snapshot_.badges);
    // The alignment keeps the badges at their own width instead of stretching them across the
    // column.
    runColumn->addWidget(badges_, 0, Qt::AlignRight);
    latestRunActions_ = new DiagnosticsButtonGroup({
        makeButton("打开会话", "folder", [this, refreshAfter] { actions_.openLatestRunOrRoot(refreshAfter); }),
        makeButton("复制信息", "doc.on.doc", [this, refreshAfter] { actions_.copyLatestRunHandoff(refreshAfter); }),
        makeButton("刷新", "arrow.clockwise", refreshAfter),
    });
    runColumn->addWidget(latestRunActions_);
    layout_->addWidget(
        new DiagnosticsStackedRow(qt(localized("最近一次会议")), qt(snapshot_.latestRunSubtitle), runContent));
    layout_->addWidget(new RowDivider);

    // Even a single button goes into a group: the stacked row gives its content the full width,
    // and the group keeps the button at its hinted size on the right.
    reportActions_ = new DiagnosticsButtonGroup({makeButton(
        "打开报告", "doc.text.magnifyingglass", [this, refreshAfter] { actions_.openLatestReportOrRoot(refreshAfter); })});
    layout_->addWidget(
        new DiagnosticsStackedRow(qt(localized("最新会议报告")), qt(snapshot_.latestReportSubtitle), reportActions_));
    layout_->addWidget(new RowDivider);

    const auto& audit = snapshot_.audit;
    auditPill_ = new DiagnosticsStatusPill(qt(audit.text), audit.tone == DiagnosticsStorageSnapshot::Tone::pass,
                                           storageSectionPillTone(audit.tone));
    layout_->addWidget(new SRow(qt(localized("内测审计")), qt(audit.subtitle), false, auditPill_));
}

}  // namespace lumenvale
