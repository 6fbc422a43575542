/*
 * Keeps one process-wide sink in a mutex-guarded slot and forwards the shorthand calls to it,
 * doing nothing while the slot is empty.
 */
#include "App/Services/RuntimeEventSink.hpp"

#include <mutex>

namespace lumenvale {
namespace {

std::mutex& slotMutex() {
    // A function-local static is built on first use, so a call during another unit's static
    // initialisation finds it ready.
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<RuntimeEventSink>& slot() {
    static std::shared_ptr<RuntimeEventSink> sink;
    return sink;
}

}  // namespace

void RuntimeEventSink::install(std::shared_ptr<RuntimeEventSink> sink) {
    std::lock_guard lock(slotMutex());
    slot() = std::move(sink);
}

std::shared_ptr<RuntimeEventSink> RuntimeEventSink::installed() {
    std::lock_guard lock(slotMutex());
    // The copied pointer keeps the sink alive through a call even if another thread replaces it
    // meanwhile.
    return slot();
}

namespace RuntimeEvents {

void event(std::string_view name, const nlohmann::json& fields, bool important, const std::source_location& site) {
    if (auto sink = RuntimeEventSink::installed()) sink->event(name, fields, important, site);
}

void deleteEntries(const std::set<Uuid>& recordingIDs, const std::set<std::string>& texts) {
    if (auto sink = RuntimeEventSink::installed()) sink->deleteEntries(recordingIDs, texts);
}

void deleteAllLogs() {
    if (auto sink = RuntimeEventSink::installed()) sink->deleteAllLogs();
}

}  // namespace RuntimeEvents
}  // namespace lumenvale
