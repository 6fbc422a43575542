/*
 * Provides an in-memory log backend and a scope guard that installs it. A test creates the guard,
 * logs through LumenvaleLog, and reads the captured messages back through the guard's `backend()`.
 * One mutex protects the recorder's state, so several threads may log at once.
 */
#pragma once
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Core/Log/LogBackend.hpp"
#include "Core/Log/LumenvaleLog.hpp"

namespace lumenvale {

// Test stand-in for the system journal: keeps every message it is given.
class RecordingLogBackend final : public LogBackend {
public:
    struct Entry {
        LogMessageType type;
        std::string subsystem;
        std::string category;
        std::string message;
        // Compares all four fields, which lets tests match whole entries and vectors of entries.
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    bool isEnabled(LogMessageType type, std::string_view) const override {
        std::lock_guard lock(mutex_);
        return !disabled_.count(type);
    }
    // Does not look at `disabled_`; a caller has to ask `isEnabled` first. The views are copied
    // into strings because the text behind them may not outlive the call.
    void write(LogMessageType type, std::string_view subsystem, std::string_view category,
               std::string_view message) override {
        std::lock_guard lock(mutex_);
        entries_.push_back({type, std::string(subsystem), std::string(category), std::string(message)});
    }

    void disable(LogMessageType type) {
        std::lock_guard lock(mutex_);
        disabled_.insert(type);
    }
    // Returns a copy made under the lock, so the caller can walk it while other threads keep
    // writing.
    std::vector<Entry> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }

private:
    // Mutable because the const methods `isEnabled` and `entries` must lock it too.
    mutable std::mutex mutex_;
    std::set<LogMessageType> disabled_;
    std::vector<Entry> entries_;
};

// Installs a fresh recording backend and level `core` for one test, and restores the previous state after it.
class ScopedRecordingLog {
public:
    ScopedRecordingLog()
        : previousBackend_(LumenvaleLog::backend()),
          previousLevel_(LumenvaleLog::currentLevel()),
          backend_(std::make_shared<RecordingLogBackend>()) {
        LumenvaleLog::setBackend(backend_);
        LumenvaleLog::setLevel(DiagnosticsLevel::core);
    }
    ~ScopedRecordingLog() {
        LumenvaleLog::setBackend(previousBackend_);
        LumenvaleLog::setLevel(previousLevel_);
    }
    // A copy would restore the saved state a second time, possibly over a newer setup.
    ScopedRecordingLog(const ScopedRecordingLog&) = delete;
    ScopedRecordingLog& operator=(const ScopedRecordingLog&) = delete;

    RecordingLogBackend& backend() { return *backend_; }

private:
    std::shared_ptr<LogBackend> previousBackend_;
    DiagnosticsLevel previousLevel_;
    std::shared_ptr<RecordingLogBackend> backend_;
};

}  // namespace lumenvale
