/*
 * Serialises changes to the recording index on one queue and wraps each of them in a read, change,
 * sort and save cycle. mutateIndex runs the whole cycle inside run, so two changes made through it
 * cannot interleave and lose each other's entries. What the read returned travels on to the save,
 * which uses its condition to decide whether the old file may be replaced. readIndex and save do
 * not enter the queue themselves, so a caller outside the cycle has to wrap them in run to be
 * serialised with it. mutateIndex posts no notification; that is a separate call.
 */
#include "App/History/RecordingCatalogQueue.hpp"

#include <algorithm>
#include <cmath>

#include "App/History/RecordingCatalog.hpp"
#include "App/History/RecordingNotificationNames.hpp"
#include "Core/Log/LumenvaleLog.hpp"
#include "Core/Runtime/NotificationCenter.hpp"
#include "Core/Runtime/SerialQueue.hpp"
#include "Core/Runtime/SystemClock.hpp"

namespace lumenvale::RecordingCatalogQueue {
namespace {

SerialQueue& indexQueue() {
    static SerialQueue queue("Lumenvale.RecordingCatalog.index");
    return queue;
}

void logFailure(const std::string& description) {
    LumenvaleLog::storage().error(
        [&] { return "Lumenvale failed to update recording catalog: " + description; });
}

}  // namespace

void run(const std::function<void()>& work) {
    auto& queue = indexQueue();
    // A sync from work already on the queue would wait for itself, so a nested call runs inline.
    if (queue.isCurrent()) {
        work();
        return;
    }
    queue.sync(work);
}

RecordingIndexFile::Contents readIndex() {
    auto contents = RecordingIndexFile::read(RecordingCatalog::indexURL());
    for (const auto& problem : contents.problems) {
        LumenvaleLog::storage().error([&] { return "Lumenvale recording index: skipped " + problem; });
    }
    return contents;
}

std::optional<std::string> save(const std::vector<RecordingMetadata>& entries,
                                const RecordingIndexFile::Contents& previous) {
    return RecordingIndexFile::save(RecordingCatalog::indexURL(), entries, previous,
                                    SystemClock::shared().wallNow());
}

bool mutateIndex(const std::function<void(std::vector<RecordingMetadata>&)>& change) {
    bool saved = false;
    // The lambda holds saved and change by reference, which relies on run returning only after the
    // work has finished.
    run([&] {
        if (auto error = RecordingCatalog::prepareDirectories()) {
            logFailure(error.message());
            return;
        }
        auto contents = readIndex();
        if (contents.condition == RecordingIndexFile::Condition::unreadable) {
            logFailure("the index exists but cannot be read, so it is left unchanged");
            return;
        }
        // Only the entries are moved out; the condition, problems and original bytes stay in
        // contents for the save below.
        auto entries = std::move(contents.entries);
        change(entries);
        // Newest first; a start that is not a number sorts as 1970 instead of breaking the ordering.
        const auto key = [](const RecordingMetadata& entry) {
            return std::isfinite(entry.startedAt) ? entry.startedAt : 0.0;
        };
        std::stable_sort(entries.begin(), entries.end(),
                         [&](const RecordingMetadata& a, const RecordingMetadata& b) { return key(a) > key(b); });
        if (auto error = save(entries, contents)) {
            logFailure(*error);
            return;
        }
        saved = true;
    });
    return saved;
}

void postCatalogDidChange() { NotificationCenter::shared().post(std::string(recordingCatalogDidChange)); }

void postTranscriptDidUpdate(const Uuid& id) {
    NotificationCenter::shared().post(std::string(recordingTranscriptDidUpdate), id);
}

}  // namespace lumenvale::RecordingCatalogQueue
