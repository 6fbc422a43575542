#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <source_location>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Executors/SerialQueue.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// The application-wide structured event log: one summary line in the unified log (category "app") and one JSON
// object per line in <base>/Logs/runtime-<yyyy-MM-dd>.jsonl, the day being the local calendar day of the call.
//
// Fields are a JSON object, written at the call site as an initializer list:
//
//     LumenvaleFileLogger::shared().event("history.refine.schedule",
//                                         {{"recordingID", id}, {"path", url}, {"attempt", 2}, {"ok", true}});
//
// A Uuid is written as its upper-case text and a std::filesystem::path as its path (both convert implicitly);
// write an absent optional with orNil(). Integers stay JSON numbers; a non-finite double becomes the text "nan",
// "inf" or "-inf" (in nested objects and arrays too). A field named like one of the line's own keys ("t", "iso",
// "event", "pid", "mainThread", "source") replaces that key in the file line; a replaced "source" call site is
// written as "callSite" instead.
//
// Routine events are written only from level "verbose"; important ones at every level but "off". Everything up to
// the encoded line runs on the caller's thread; appends run in call order on the serial queue
// "Lumenvale.FileLogger", which opens, appends and closes the day's file for every line. Only a regular file in a real
// Logs folder of the base is written: a link, FIFO or anything else at either name is refused without waiting on it.
class LumenvaleFileLogger {
public:
    // `clock` gives the moment of each event and the pruning cutoff; `baseDirectory` is read on every use.
    explicit LumenvaleFileLogger(const Clock& clock,
                                 std::function<std::filesystem::path()> baseDirectory = defaultBaseDirectory());
    // Writes every line handed over before, then stops the queue.
    ~LumenvaleFileLogger();
    LumenvaleFileLogger(const LumenvaleFileLogger&) = delete;
    LumenvaleFileLogger& operator=(const LumenvaleFileLogger&) = delete;

    // The process's log: the system clock and LumenvalePaths::appSupportBase().
    static LumenvaleFileLogger& shared();

    // Records one event; returns at once. Callable from any thread.
    void event(std::string_view name, const nlohmann::json& fields = nlohmann::json::object(), bool important = false,
               const std::source_location& site = std::source_location::current());

    // Start-up: queues the removal of daily files older than 14 days, then records the important "app.bootstrap".
    void bootstrap();

    // Removes every line of every .jsonl file that mentions one of the recordings (lower-cased identifier) or one
    // of the texts (lower-cased, only texts of four characters or more). Returns when done; never call it from the
    // log's own queue.
    void deleteEntries(const std::set<Uuid>& recordingIDs, const std::set<std::string>& texts);

    // Removes the Logs folder with everything in it. Returns when done.
    void deleteAllLogs();

    // Returns true once every line handed over before this call is in its file, false when `limit` passed first:
    // the exit waits on the log, and a disk that hangs must not hold the process.
    bool waitUntilWritten(std::chrono::milliseconds limit = std::chrono::seconds(10));

    // <base>/Logs
    std::filesystem::path logsDirectory() const;

    // "2026-03-07" for any moment of that local calendar day (seconds since 1970).
    static std::string dayStamp(double wallSeconds);
    // "2026-03-07T21:04:05Z": UTC, whole seconds.
    static std::string isoText(double wallSeconds);
    // The value with every non-finite number, at any depth, replaced by its text.
    static nlohmann::json jsonSafe(const nlohmann::json& value);
    // The unified-log form of one field value: texts bare, everything else in compact JSON.
    static std::string summaryText(const nlohmann::json& value);
    // The call site as "<module>/<file name>:<line>", the module being the top folder of the source tree.
    static std::string sourceText(const std::source_location& site);

    static std::function<std::filesystem::path()> defaultBaseDirectory();

private:
    void write(const std::string& line, const std::string& dayStamp);
    void pruneOldLogs();
    void pruneLogEntries(const std::set<std::string>& needles);

    const Clock& clock_;
    const std::function<std::filesystem::path()> baseDirectory_;
    // Whether the last write failed: a streak of failures is reported once. Used on the queue only.
    bool writeFailing_ = false;
    SerialQueue queue_;
};

// An absent optional as the text "nil", a present one as its value.
template <class T>
nlohmann::json orNil(const std::optional<T>& value) {
    if (!value) return "nil";
    return nlohmann::json(*value);
}

// Lets a Uuid stand as a field value (its upper-case text).
inline void to_json(nlohmann::json& json, const Uuid& uuid) { json = uuid.uuidString(); }

}  // namespace lumenvale
