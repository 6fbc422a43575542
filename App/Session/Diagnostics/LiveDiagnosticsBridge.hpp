#pragma once
#include <memory>

#include "App/Diagnostics/LiveSessionTranscriptSnapshot.hpp"
#include "App/Session/Diagnostics/LiveSessionDiagnosticsCoordinator.hpp"

namespace lumenvale {

// The session store's one way to its diagnostics: bridge, then coordinator, then recorder. Main executor only.
class LiveDiagnosticsBridge {
public:
    explicit LiveDiagnosticsBridge(std::unique_ptr<LiveSessionDiagnosticsCoordinator> coordinator)
        : coordinator_(std::move(coordinator)) {}

    LiveSessionDiagnosticsCoordinator& coordinator() const { return *coordinator_; }

    // A stopped session's saved transcript changed: the last finished run, when it is a full one, gets the new
    // transcript files and summary and is announced as updated. A core run has no transcript files.
    void updateFinishedSnapshot(const LiveSessionTranscriptSnapshot& snapshot) {
        coordinator_->recorder().refreshFinishedRunTranscripts(snapshot);
    }

private:
    std::unique_ptr<LiveSessionDiagnosticsCoordinator> coordinator_;
};

}  // namespace lumenvale
