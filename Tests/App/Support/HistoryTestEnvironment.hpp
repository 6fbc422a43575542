#pragma once
#include <stdlib.h>

#include <any>
#include <cstdio>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Recordings/RecordingNotificationNames.hpp"
#include "Core/Log/LumenvalePaths.hpp"
#include "Core/Log/RuntimeEventLogSink.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Tests/App/Support/RuntimeLogReader.hpp"
#include "Tests/Core/Log/RecordingLogBackend.hpp"
#include "Tests/Support/RunToEnd.hpp"

namespace lumenvale {

// One test's application-support base in a fresh temporary folder with a catalog over it that reports to the
// process's runtime event log and posts to the shared notification centre, the unified log recorded at level
// "verbose" (so the runtime event log writes routine events too), and the catalog's notifications counted.
// Everything is restored and removed afterwards.
class HistoryTestEnvironment {
    // First, so that the catalog below is made over the base.
    std::optional<std::filesystem::path> previousBase_;
    std::filesystem::path base_;

public:
    HistoryTestEnvironment() : previousBase_(LumenvalePaths::appSupportBaseOverride()), base_(makeBase()) {
        LumenvalePaths::setAppSupportBaseOverride(base_);
        LumenvaleLog::setLevel(DiagnosticsLevel::verbose);
        catalogObserver_ = NotificationCenter::shared().addObserver(
            std::string(recordingCatalogDidChange), [this](const std::any&) {
                ++catalogChanges_;
                std::lock_guard lock(mutex_);
                catalogChangeThreads_.push_back(std::this_thread::get_id());
            });
        transcriptObserver_ = NotificationCenter::shared().addObserver(
            std::string(recordingTranscriptDidUpdate), [this](const std::any& payload) {
                std::lock_guard lock(mutex_);
                transcriptUpdates_.push_back(std::any_cast<Uuid>(payload));
            });
    }
    ~HistoryTestEnvironment() {
        catalogObserver_.reset();
        transcriptObserver_.reset();
        LumenvaleFileLogger::shared().waitUntilWritten();
        LumenvalePaths::setAppSupportBaseOverride(previousBase_);
        std::error_code ignored;
        std::filesystem::remove_all(base_, ignored);
    }
    HistoryTestEnvironment(const HistoryTestEnvironment&) = delete;
    HistoryTestEnvironment& operator=(const HistoryTestEnvironment&) = delete;

    const std::filesystem::path& base() const { return base_; }
    // The runtime event log as the components under test report to it.
    static RuntimeEventSink runtimeEvent() { return runtimeEventLogSink(LumenvaleFileLogger::shared()); }
    // Runs a catalog task (or any other) to its end on the test's main executor.
    template <class T>
    T run(Task<T> task) {
        return testing::runToEnd(main, std::move(task));
    }
    std::vector<RecordingMetadata> entries() { return run(catalog.load()); }
    const RuntimeLogReader& events() const { return events_; }
    RecordingLogBackend& log() { return log_.backend(); }
    int catalogChanges() const { return catalogChanges_; }
    std::vector<std::thread::id> catalogChangeThreads() const {
        std::lock_guard lock(mutex_);
        return catalogChangeThreads_;
    }
    std::vector<Uuid> transcriptUpdates() const {
        std::lock_guard lock(mutex_);
        return transcriptUpdates_;
    }
    bool logged(std::string_view text) {
        for (const auto& entry : log_.backend().entries()) {
            if (entry.message.find(text) != std::string::npos) return true;
        }
        return false;
    }

    // 00000000-0000-4000-8000-<n as 12 digits>: readable identifiers for fixtures.
    static Uuid uuid(int n) {
        char text[40];
        std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
        return *Uuid::parse(text);
    }

    static std::string read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    static void write(const std::filesystem::path& file, std::string_view bytes) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }

    ManualExecutor main;
    RecordingCatalog catalog{{base_, NotificationCenter::shared(), runtimeEvent(),
                              RecordingCatalog::RuntimeLogDeletion::of(LumenvaleFileLogger::shared())}};

private:
    static std::filesystem::path makeBase() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumenvale-history-XXXXXX").string();
        return mkdtemp(pattern.data());
    }

    ScopedRecordingLog log_;
    RuntimeLogReader events_;
    std::atomic<int> catalogChanges_{0};
    mutable std::mutex mutex_;
    std::vector<std::thread::id> catalogChangeThreads_;
    std::vector<Uuid> transcriptUpdates_;
    Subscription catalogObserver_;
    Subscription transcriptObserver_;
};

}  // namespace lumenvale
