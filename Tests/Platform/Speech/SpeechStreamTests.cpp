/*
 * Exercises a single-consumer stream from both of its ends. A value goes straight to a waiting
 * consumer callback or is buffered until one asks, and the end, with or without an error, arrives
 * as an element without a value. On the other side a producer can wait for the buffer to shrink
 * below a bound, and both kinds of wait can be cancelled or settled by abandoning the stream.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "Platform/Speech/SpeechStream.hpp"

namespace lumenvale {
namespace {

// Asks for one element at a time until the end element, whose error is handed out if the caller
// wants it.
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
        // An open stream with an empty buffer keeps the callback instead of calling it, so the
        // loop has to stop here or it would ask forever.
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
    // Rethrowing a null exception_ptr is undefined behaviour, so the test stops here if no error
    // came.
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
    // The value yielded after the cancellation is not lost with the waiter: it is buffered for the
    // next one who asks.
    EXPECT_EQ(drain(stream).size(), 1u);
}

TEST(SpeechStream, ProducerWaitingForRoomIsCalledOnceWhenTheConsumerTakesOrAbandons) {
    SpeechStream<int> stream;
    for (int i = 0; i < 4; ++i) stream.yield(i);
    EXPECT_EQ(stream.bufferedCount(), 4u);
    int rooms = 0;
    const auto take = [&] { stream.next([](SpeechStream<int>::Element) {}); };

    stream.whenBufferedBelow(5, [&] { ++rooms; });  // room already
    EXPECT_EQ(rooms, 1);
    stream.whenBufferedBelow(3, [&] { ++rooms; });
    take();  // 3 left: not below 3 yet
    EXPECT_EQ(rooms, 1);
    take();  // 2 left
    EXPECT_EQ(rooms, 2);
    take();  // the wait was answered; nobody waits now
    EXPECT_EQ(rooms, 2);

    stream.whenBufferedBelow(1, [&] { ++rooms; });
    stream.cancelRoomWaiter();
    take();
    EXPECT_EQ(stream.bufferedCount(), 0u);
    EXPECT_EQ(rooms, 2);

    // A consumer that gives up lets the producer go and takes nothing more.
    stream.yield(9);
    // One value is buffered and 1 is not below 1, so this wait stays open until the stream is
    // abandoned.
    stream.whenBufferedBelow(1, [&] { ++rooms; });
    bool consumerCalled = false;
    stream.abandon();
    EXPECT_EQ(rooms, 3);
    EXPECT_TRUE(stream.isAbandoned());
    stream.yield(10);
    EXPECT_EQ(stream.bufferedCount(), 0u);
    // No count can be below 0, so an answer here can only come from the stream being abandoned.
    stream.whenBufferedBelow(0, [&] { ++rooms; });
    EXPECT_EQ(rooms, 4);
    stream.next([&](SpeechStream<int>::Element) { consumerCalled = true; });
    stream.yield(11);
    EXPECT_FALSE(consumerCalled);
}

}  // namespace
}  // namespace lumenvale
