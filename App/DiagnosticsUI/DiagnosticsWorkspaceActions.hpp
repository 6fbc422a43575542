#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "App/Diagnostics/DiagnosticsCatalog.hpp"
#include "App/Diagnostics/DiagnosticsCommandBuilder.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Events/WeakTokenOwner.hpp"

namespace lumenvale {

class Clipboard;
class DesktopOpener;

// The three actions behind the diagnostics storage buttons: open the newest run, open its report, copy a plain-text
// hand-off about it. The file work (creating the folders, listing, reading the run) runs on the worker; the desktop
// and the clipboard are called on the main executor. Without a run both open actions show the Diagnostics folder.
class DiagnosticsWorkspaceActions {
public:
    struct Environment {
        Executor& mainExecutor;
        Executor& worker;
        DesktopOpener& opener;
        Clipboard& clipboard;
        std::filesystem::path appSupportBase;
        // Creates the Recordings and Diagnostics folders; blocking, run on the worker; its failure is ignored.
        std::function<void()> prepareDirectories;
        DiagnosticsCommandBuilder::EnvironmentLookup lookup;
    };

    explicit DiagnosticsWorkspaceActions(Environment environment);

    // Main executor. `done` runs there after the desktop or the clipboard was called, unless this object went first.
    void openLatestRunOrRoot(std::function<void()> done = {});
    void openLatestReportOrRoot(std::function<void()> done = {});
    void copyLatestRunHandoff(std::function<void()> done = {});

    // The folders the open actions show, after preparing the folders. Blocking.
    std::filesystem::path latestRunFolderBlocking() const;
    // The folder that holds the newest run's report when that report is a regular file; else the Diagnostics
    // folder. The desktop is never handed the report file itself, which would open or run it.
    std::filesystem::path latestReportFolderBlocking() const;
    std::string latestRunHandoffBlocking() const;

    // The hand-off texts; fixed English. Blocking reads of the run and the repository.
    static std::string handoffText(const DiagnosticsCatalog::Run& run,
                                   const DiagnosticsCommandBuilder::EnvironmentLookup& lookup);
    static std::string noRunHandoffText(const std::filesystem::path& diagnosticsFolder,
                                        const DiagnosticsCommandBuilder::EnvironmentLookup& lookup);

private:
    std::optional<DiagnosticsCatalog::Run> latestRunBlocking() const;
    // Runs `work` on the worker, then what it returns and `done` on the main executor.
    void runOnWorker(std::function<std::function<void()>()> work, std::function<void()> done);

    Environment environment_;
    WeakTokenOwner liveness_;
};

}  // namespace lumenvale
