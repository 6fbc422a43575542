// The history beside transcriptions that hold every worker of the shared pool (the decoders of four imports and a
// refinement): the application as shipped still lists its recordings at once, for its reads have a queue of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "App/History/Views/HistoryDetailView.hpp"
#include "App/History/Views/HistorySidebarList.hpp"
#include "App/History/Views/HistoryWindowView.hpp"
#include "App/Launch/Views/ApplicationController.hpp"
#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Views/Window/LumenvaleHostWindow.hpp"
#include "Core/Runtime/Executors/ThreadPool.hpp"
#include "Tests/App/EndToEnd/Support/EndToEndApp.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale::testing {
namespace {

// Holds every thread of the shared pool until it is released (at the latest when it goes), as decoders do.
class HeldSharedPool {
public:
    HeldSharedPool() {
        for (unsigned i = 0; i < threads(); ++i) {
            ThreadPool::shared().post([this] {
                std::unique_lock lock(mutex_);
                ++holding_;
                changed_.notify_all();
                changed_.wait(lock, [this] { return released_; });
            });
        }
    }
    ~HeldSharedPool() { release(); }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    bool holdsEveryThread() {
        std::lock_guard lock(mutex_);
        return holding_ == threads();
    }

private:
    // As many as the shared pool has (ThreadPool::shared): once each runs, work posted later waits.
    static unsigned threads() { return std::max(4u, std::thread::hardware_concurrency()); }
    std::mutex mutex_;
    std::condition_variable changed_;
    unsigned holding_ = 0;
    bool released_ = false;
};

class HistoryBesideBusyWorkers : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app = EndToEndApp::start({.soundServer = false}); }
    void SetUp() override { ASSERT_NE(app, nullptr) << EndToEndApp::startFailure(); }

    static inline EndToEndApp* app = nullptr;
};

TEST_F(HistoryBesideBusyWorkers, TheListAndARecordingsTextArriveWhileTheSharedPoolIsHeld) {
    RecordingCatalog& catalog = RecordingCatalog::shared();
    ASSERT_FALSE(catalog.prepareDirectoriesBlocking());
    RecordingMetadata recording;
    recording.id = *Uuid::parse("3C0B5D8E-2A71-4F0E-8D25-7A9C1E4B6F20");
    recording.startedAt = 1772877600;
    recording.endedAt = 1772877602;
    recording.filePath = (catalog.paths().recordingsDirectory() / (recording.id.uuidString() + ".wav")).string();
    recording.duration = 2;
    writeWav(recording.filePath, sineAtLevel(-20, 2.0, 16000), 16000);
    app->delegate().showHistoryWindow();
    ASSERT_NE(app->delegate().historyWindow(), nullptr);
    const auto views = EndToEndApp::widgets<HistoryWindowView>(*app->delegate().historyWindow());
    ASSERT_EQ(views.size(), 1u);
    HistorySidebarList& list = views.front()->sidebarList();

    HeldSharedPool held;
    ASSERT_TRUE(EndToEndApp::waitUntil([&] { return held.holdsEveryThread(); }, 30));
    ASSERT_TRUE(catalog.upsertBlocking(recording));
    // On a quiet machine the list takes milliseconds; behind the held pool it would wait as long as the decoders.
    const bool listed = EndToEndApp::waitUntil([&] { return list.accessibleItemCount() == 1; }, 30);
    const int shownWhileHeld = list.accessibleItemCount();
    // Chosen, the recording's text is read as soon.
    std::string text;
    if (listed) {
        TemporaryFolder::writeAll(catalog.paths().transcriptURL(recording.id), "Good morning, everyone.\n");
        list.pressAccessibleItem(0);
        EndToEndApp::waitUntil(
            [&] {
                auto* pane = dynamic_cast<HistoryDetailView*>(views.front()->detailPane());
                if (pane != nullptr) text = pane->detail().transcript();
                return !text.empty();
            },
            30);
    }
    held.release();
    EXPECT_TRUE(listed) << "rows " << shownWhileHeld;
    EXPECT_EQ(text, "Good morning, everyone.\n");
    EXPECT_TRUE(EndToEndApp::screenshot(*app->delegate().historyWindow(), "EndToEnd-HistoryBesideBusyWorkers"));
}

}  // namespace
}  // namespace lumenvale::testing
