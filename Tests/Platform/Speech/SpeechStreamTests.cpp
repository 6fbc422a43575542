#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "Platform/Speech/SpeechStream.hpp"

namespace lumenvale {
namespace {

std::vector<int> drain(SpeechStream<int>& stream, std::exception_ptr* error = nullptr) {
    std::vector<int> values;
    bool ended = false;
    while (!ended) {
        bool answered = false;
        stream.next([&](SpeechStream<int>::Element element) {
            answered = true;
            if (element.value) {
                values.push_back(*element.value);
            } else {
                ended = true;
                if (error) *error = element.error;
            }
        });
        if (!answered) break;
    }
    return values;
}

TEST(SpeechStream, BufferedValuesComeOutInOrderThenTheEnd) {
    SpeechStream<int> stream;
    stream.yield(1);
    stream.yield(2);
    stream.finish();
    stream.yield(3);  // after the end: ignored
    EXPECT_EQ(drain(stream), (std::vector<int>{1, 2}));
    EXPECT_TRUE(stream.isFinished());
}

TEST(SpeechStream, WaiterIsAnsweredByTheNextYieldAndFinishCarriesTheError) {
    SpeechStream<int> stream;
    std::vector<int> seen;
    stream.next([&](SpeechStream<int>::Element element) { seen.push_back(*element.value); });
    EXPECT_TRUE(seen.empty());
    stream.yield(7);
    EXPECT_EQ(seen, std::vector<int>{7});

    std::exception_ptr error;
    stream.next([&](SpeechStream<int>::Element element) { error = element.error; });
    stream.finish(std::make_exception_ptr(std::runtime_error("boom")));
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), std::runtime_error);
}

TEST(SpeechStream, CancelledWaiterIsNeverCalled) {
    SpeechStream<int> stream;
    bool called = false;
    stream.next([&](SpeechStream<int>::Element) { called = true; });
    stream.cancelWaiter();
    stream.yield(1);
    EXPECT_FALSE(called);
    EXPECT_EQ(drain(stream).size(), 1u);
}

}  // namespace
}  // namespace lumenvale
