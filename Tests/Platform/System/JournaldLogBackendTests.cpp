/*
 * Checks where a log message goes, with two callbacks standing in for the system's journal and
 * syslog. A message is offered to the journal first as a list of NAME=value fields, and only a
 * refusal there sends it to syslog as one line of text. The message type decides the priority on
 * both ways.
 */
#include <gtest/gtest.h>
#include <syslog.h>

#include <string>
#include <vector>

#include "Platform/System/JournaldLogBackend.hpp"

namespace lumenvale {
namespace {

// What the two callbacks received, in order of arrival; a test reads it after each write has
// returned.
struct Sent {
    std::vector<std::vector<std::string>> journal;
    std::vector<std::pair<int, std::string>> syslog;
};

TEST(JournaldLogBackendTests, SendsOneJournalEntryWithSubsystemCategoryAndPriority) {
    Sent sent;
    JournaldLogBackend backend(
        [&](const std::vector<std::string>& fields) {
            // The 0 returned after this reports success, which is why the syslog list must stay
            // empty below.
            sent.journal.push_back(fields);
            return 0;
        },
        [&](int priority, const std::string& line) { sent.syslog.emplace_back(priority, line); });
    backend.write(LogMessageType::error, "app.lumenvale.captions", "asr",
                  "Lumenvale analyser failed: 无权限\nline two");
    ASSERT_EQ(sent.journal.size(), 1u);
    // The line break stays inside the one MESSAGE field instead of starting a second entry, and
    // the priority is written as the number of LOG_ERR, 3. The fields are compared in order.
    EXPECT_EQ(sent.journal[0],
              (std::vector<std::string>{"MESSAGE=Lumenvale analyser failed: 无权限\nline two", "PRIORITY=3",
                                        "SYSLOG_IDENTIFIER=lumenvale", "LUMENVALE_SUBSYSTEM=app.lumenvale.captions",
                                        "LUMENVALE_CATEGORY=asr"}));
    EXPECT_TRUE(sent.syslog.empty());
}

TEST(JournaldLogBackendTests, FallsBackToSyslogWhenTheJournalRefuses) {
    Sent sent;
    // A negative result means the journal did not take the entry. The syslog line then carries the
    // category in brackets, while the subsystem is left out.
    JournaldLogBackend backend(
        [](const std::vector<std::string>&) { return -2; },
        [&](int priority, const std::string& line) { sent.syslog.emplace_back(priority, line); });
    backend.write(LogMessageType::fault, "app.lumenvale.captions", "app", "Lumenvale out of memory");
    backend.write(LogMessageType::debug, "app.lumenvale.captions", "ui", "Lumenvale resized");
    EXPECT_EQ(sent.syslog, (std::vector<std::pair<int, std::string>>{{LOG_CRIT, "[app] Lumenvale out of memory"},
                                                                     {LOG_DEBUG, "[ui] Lumenvale resized"}}));
}

TEST(JournaldLogBackendTests, PrioritiesFollowTheMessageType) {
    EXPECT_EQ(JournaldLogBackend::priority(LogMessageType::debug), LOG_DEBUG);
    EXPECT_EQ(JournaldLogBackend::priority(LogMessageType::info), LOG_INFO);
    EXPECT_EQ(JournaldLogBackend::priority(LogMessageType::notice), LOG_NOTICE);
    EXPECT_EQ(JournaldLogBackend::priority(LogMessageType::error), LOG_ERR);
    EXPECT_EQ(JournaldLogBackend::priority(LogMessageType::fault), LOG_CRIT);
}

}  // namespace
}  // namespace lumenvale
