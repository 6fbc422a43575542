#include "App/History/TranscriptionProgressNarrator.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumenvale {
namespace {

using Said = std::vector<std::string>;
using Shown = FileTranscriptionProgress::Shown;
using Row = TranscriptionProgressNarrator::Row;

// A transcription read by the second as the rows show it: waiting says nothing, its start is said, then each quarter
// it passes (once, however many reads fall in it), and its end when it leaves the rows' status, never 100 %.
TEST(TranscriptionProgressNarratorTests, TheStartEachQuarterAndTheEndAreSaidOnce) {
    TranscriptionProgressNarrator narrator;
    const Uuid recording = Uuid::random();
    const std::string title = "2026年12月17日 13:04:48";
    const auto at = [&](std::optional<Shown> shown) { return narrator.update({Row{recording, title, shown}}); };
    EXPECT_EQ(at(std::nullopt), Said{});
    EXPECT_EQ(at(Shown{.waiting = true}), Said{});
    EXPECT_EQ(at(Shown{.percent = 0}), Said{title + "：开始转录"});
    Said all;
    for (const int percent : {3, 24, 25, 31, 49, 51, 76, 99, 100}) {
        for (std::string& line : at(Shown{.percent = percent})) all.push_back(std::move(line));
    }
    EXPECT_EQ(all, (Said{title + "：已转录 25%", title + "：已转录 50%", title + "：已转录 75%"}));
    EXPECT_EQ(at(std::nullopt), Said{title + "：转录完成"});
    EXPECT_EQ(at(std::nullopt), Said{});
}

// Two recordings at once each speak for themselves; one cancelled says so once and is not said to be done when its
// status goes; a transcription first seen half way says its start from there.
TEST(TranscriptionProgressNarratorTests, EachRecordingIsSaidForItselfAndACancelIsNotAnEnd) {
    TranscriptionProgressNarrator narrator;
    const Uuid first = Uuid::random(), second = Uuid::random();
    EXPECT_EQ(narrator.update({Row{first, "A", Shown{.percent = 10}}, Row{second, "B", Shown{.percent = 60}}}),
              (Said{"A：开始转录", "B：开始转录"}));
    EXPECT_EQ(narrator.update({Row{first, "A", Shown{.percent = 30}}, Row{second, "B", Shown{.percent = 70}}}),
              Said{"A：已转录 25%"});
    EXPECT_EQ(narrator.update({Row{first, "A", Shown{.percent = 30, .cancelled = true}, true},
                               Row{second, "B", Shown{.percent = 80}}}),
              (Said{"A：已取消转录，保留已有文字", "B：已转录 75%"}));
    EXPECT_EQ(narrator.update({Row{first, "A", Shown{.percent = 30, .cancelled = true}, true},
                               Row{second, "B", std::nullopt}}),
              Said{"B：转录完成"});
    EXPECT_EQ(narrator.update({Row{first, "A", std::nullopt}, Row{second, "B", std::nullopt}}), Said{});
}

}  // namespace
}  // namespace lumenvale
