/*
 * Checks what a log call goes through before it reaches a backend: the current level, the
 * backend's own switch for the message type, and the building of the text. Messages are mostly
 * passed as callables that count their runs, so a refused call can be shown not to build its text.
 * The level and the backend are shared by the whole process, so the tests that change them hold a
 * ScopedRecordingLog, which installs a recorder and puts the old values back on scope exit.
 * Results are then read from the recorder's entries.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Core/Log/LumenvaleLog.hpp"
#include "Tests/Core/Log/RecordingLogBackend.hpp"

namespace lumenvale {
namespace {

using Entry = RecordingLogBackend::Entry;

TEST(LumenvaleLogTests, StartsAtCoreLevel) {
    // Nothing in this process has set the level yet.
    EXPECT_EQ(LumenvaleLog::currentLevel(), DiagnosticsLevel::core);
}

// Runs all 25 pairs of level and message type. For `info` at `core` the table says false, so the
// callable must not run and no entry may appear; at `standard` it must run exactly once and add
// one entry.
TEST(LumenvaleLogTests, GateTableOfFiveCallsAtFiveLevelsBuildsOnlyAdmittedMessages) {
    ScopedRecordingLog log;
    const LogMessageType types[] = {LogMessageType::debug, LogMessageType::info, LogMessageType::notice,
                                    LogMessageType::error, LogMessageType::fault};
    // Row: level; columns: debug, info, notice, error, fault.
    const struct {
        DiagnosticsLevel level;
        bool admitted[5];
    } table[] = {
        {DiagnosticsLevel::off, {false, false, false, false, true}},
        {DiagnosticsLevel::core, {false, false, true, true, true}},
        {DiagnosticsLevel::standard, {false, true, true, true, true}},
        {DiagnosticsLevel::verbose, {true, true, true, true, true}},
        {DiagnosticsLevel::trace, {true, true, true, true, true}},
    };
    const LumenvaleLogger& logger = LumenvaleLog::asr();
    for (const auto& row : table) {
        LumenvaleLog::setLevel(row.level);
        for (int column = 0; column < 5; ++column) {
            int built = 0;
            // The recorder is not cleared between rows, so each call is judged by growth, not by
            // the total. By the end it holds 1 + 3 + 4 + 5 + 5 = 18 entries.
            const auto before = log.backend().entries().size();
            auto message = [&] {
                ++built;
                return "Lumenvale message";
            };
            switch (types[column]) {
                case LogMessageType::debug:
                    logger.debug(message);
                    break;
                case LogMessageType::info:
                    logger.info(message);
                    break;
                case LogMessageType::notice:
                    logger.notice(message);
                    break;
                case LogMessageType::error:
                    logger.error(message);
                    break;
                case LogMessageType::fault:
                    logger.fault(message);
                    break;
            }
            const bool expected = row.admitted[column];
            SCOPED_TRACE(std::string(storageName(row.level)) + " " + std::string(toString(types[column])));
            EXPECT_EQ(built, expected ? 1 : 0);
            const auto entries = log.backend().entries();
            // ASSERT leaves the test on a mismatch, so `entries.back()` below is not reached with
            // an empty list.
            ASSERT_EQ(entries.size(), before + (expected ? 1 : 0));
            if (expected) {
                EXPECT_EQ(entries.back(), (Entry{types[column], "app.lumenvale.captions", "asr", "Lumenvale message"}));
            }
        }
    }
}

// Both refusals use types that the level admits: `notice` passes at `core` and `fault` passes even
// at `off`. The level therefore cannot be what keeps `built` at 0; the disabled type and the null
// backend are.
TEST(LumenvaleLogTests, DisabledTypeOrMissingBackendNeverBuildsTheMessage) {
    ScopedRecordingLog log;
    log.backend().disable(LogMessageType::notice);
    int built = 0;
    LumenvaleLog::app().notice([&] {
        ++built;
        return std::string("Lumenvale dropped");
    });
    // A type that is still enabled must get through, which shows that disabling works per type.
    // This call also passes plain text instead of a callable.
    LumenvaleLog::app().error("Lumenvale kept");
    EXPECT_EQ(built, 0);
    EXPECT_EQ(log.backend().entries(),
              (std::vector<Entry>{{LogMessageType::error, "app.lumenvale.captions", "app", "Lumenvale kept"}}));

    // The recorder stays alive through the guard's own pointer, and the guard's destructor
    // replaces this null with the backend that was installed before the test.
    LumenvaleLog::setBackend(nullptr);
    LumenvaleLog::app().fault([&] {
        ++built;
        return std::string("Lumenvale nowhere");
    });
    EXPECT_EQ(built, 0);
}

TEST(LumenvaleLogTests, CategoryLoggersCarryTheirOwnNamesAndAreCreatedOnce) {
    ScopedRecordingLog log;
    // Must stay in the same order as `names`, because the loops below pair the two arrays by
    // index.
    const LumenvaleLogger* loggers[] = {
        &LumenvaleLog::capture(), &LumenvaleLog::asr(),     &LumenvaleLog::translation(), &LumenvaleLog::diagnostics(),
        &LumenvaleLog::ui(),      &LumenvaleLog::storage(), &LumenvaleLog::app()};
    const char* names[] = {"capture", "asr", "translation", "diagnostics", "ui", "storage", "app"};
    for (size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(loggers[i]->category(), names[i]);
        loggers[i]->notice(std::string("Lumenvale ") + names[i]);
    }
    // Compares addresses: a second call to `app()` must return the same object, not an equal copy.
    EXPECT_EQ(&LumenvaleLog::app(), loggers[6]);
    const auto entries = log.backend().entries();
    ASSERT_EQ(entries.size(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(entries[i].category, names[i]);
}

// `allows` asks whether the current level is at least the given one. `off` is thus allowed at
// every level, `trace` at `trace` alone, and `standard` from `standard` upwards.
TEST(LumenvaleLogTests, AllowsComparesWithTheCurrentLevel) {
    ScopedRecordingLog log;
    for (DiagnosticsLevel current : allDiagnosticsLevels) {
        LumenvaleLog::setLevel(current);
        EXPECT_TRUE(LumenvaleLog::allows(DiagnosticsLevel::off));
        EXPECT_EQ(LumenvaleLog::allows(DiagnosticsLevel::trace), current == DiagnosticsLevel::trace);
        EXPECT_EQ(LumenvaleLog::allows(DiagnosticsLevel::standard), current >= DiagnosticsLevel::standard);
    }
}

// Four threads make 8000 `error` calls while the level flips. How many are recorded depends on
// timing, since `error` passes at `trace` but not at `off`, so the check covers the text of the
// entries and not their number.
TEST(LumenvaleLogTests, LevelChangesWhileOtherThreadsLogAreSafe) {
    ScopedRecordingLog log;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([] {
            for (int n = 0; n < 2000; ++n) LumenvaleLog::capture().error("Lumenvale racing");
        });
    }
    for (int n = 0; n < 2000; ++n) LumenvaleLog::setLevel(n % 2 ? DiagnosticsLevel::off : DiagnosticsLevel::trace);
    // Joining first means that no thread is still logging when the entries are read or when the
    // guard restores the backend and level.
    for (auto& thread : threads) thread.join();
    for (const auto& entry : log.backend().entries()) EXPECT_EQ(entry.message, "Lumenvale racing");
}

}  // namespace
}  // namespace lumenvale
