#pragma once
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "App/Diagnostics/DiagnosticsCommandBuilder.hpp"
#include "App/DiagnosticsUI/DiagnosticsWorkspaceActions.hpp"
#include "App/Settings/Advanced/DiagnosticsStorageSnapshot.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Core/Runtime/Events/WeakTokenOwner.hpp"

class QVBoxLayout;

namespace lumenvale {

class DiagnosticsButtonGroup;
class DiagnosticsRunStatusBadgesView;
class DiagnosticsStatusPill;
class NotificationCenter;
class Clipboard;
class PushButton;
class DesktopOpener;

// The rows about the newest diagnostics run: the Diagnostics folder, the run with its badges and actions, its
// report's freshness and its beta audit. It reads the run folder on the worker (one snapshot at a time; a snapshot
// that a later refresh overtook is dropped) and shows the result on the GUI thread. It refreshes when made, each
// time it is shown, on every "diagnosticsRunDidUpdate" while shown, and after every button.
class DiagnosticsStorageSettingsSection final : public QWidget {
public:
    struct Environment {
        Executor& mainExecutor;
        Executor& worker;
        NotificationCenter& notifications;
        DesktopOpener& opener;
        Clipboard& clipboard;
        std::filesystem::path appSupportBase;
        // Creates the Recordings and Diagnostics folders; blocking, run on the worker; its failure is ignored.
        std::function<void()> prepareDirectories;
        DiagnosticsCommandBuilder::EnvironmentLookup lookup;
        DiagnosticsStorageSnapshot::Options options;
    };

    explicit DiagnosticsStorageSettingsSection(Environment environment, QWidget* parent = nullptr);
    ~DiagnosticsStorageSettingsSection() override;

    // GUI thread: reads the newest run again.
    void refresh();
    // GUI thread: shows a snapshot read off it.
    void applySnapshot(DiagnosticsStorageSnapshot snapshot);

    const DiagnosticsStorageSnapshot& snapshot() const { return snapshot_; }
    // How many snapshots were shown; tests wait on it.
    int appliedSnapshots() const { return applied_; }

    PushButton* folderButton() const { return folderButton_; }
    DiagnosticsRunStatusBadgesView* badgesView() const { return badges_; }
    DiagnosticsButtonGroup* latestRunActions() const { return latestRunActions_; }
    DiagnosticsButtonGroup* reportActions() const { return reportActions_; }
    DiagnosticsStatusPill* auditPill() const { return auditPill_; }

    static constexpr double folderValueWidth = 128;
    static constexpr double buttonHeight = 28;
    static constexpr double buttonMinWidth = 96;
    static constexpr int contentSpacing = 8;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();
    void openDiagnosticsFolder();
    PushButton* makeButton(const char* title, const char* icon, std::function<void()> action);

    Environment environment_;
    DiagnosticsWorkspaceActions actions_;
    DiagnosticsStorageSnapshot snapshot_;
    std::uint64_t generation_ = 0;
    int applied_ = 0;
    QVBoxLayout* layout_;
    PushButton* folderButton_ = nullptr;
    DiagnosticsRunStatusBadgesView* badges_ = nullptr;
    DiagnosticsButtonGroup* latestRunActions_ = nullptr;
    DiagnosticsButtonGroup* reportActions_ = nullptr;
    DiagnosticsStatusPill* auditPill_ = nullptr;
    Subscription runUpdates_;
    WeakTokenOwner liveness_;
};

}  // namespace lumenvale
