/*
 * Checks a value that tells its subscribers before it stores what was set. Session owns the value
 * and sets it through enter(); each subscriber records the announced value beside the one get()
 * returns at that moment, which makes the order visible. With an executor the callback runs later,
 * so by then get() may already be past the announced value.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Events/Published.hpp"
#include "Core/Runtime/Events/Subscription.hpp"

namespace lumenvale {
namespace {

// The one class that may set the phase.
class Session {
public:
    Published<std::string, Session> phase{"idle"};
    void enter(std::string next) { phase.set(std::move(next)); }
};

template <class P>
concept Settable = requires(P& published) {
    published.set(std::string());
};
// Shows that the concept does hold for a type with a public set(); otherwise the negative
// assertion below could pass for the wrong reason.
struct OpenSetter {
    void set(std::string) {}
};
static_assert(Settable<OpenSetter>);
static_assert(!Settable<Published<std::string, Session>>, "only the owner may set a Published value");

TEST(PublishedTests, AnnouncesTheNewValueWhileTheOldOneIsStillStored) {
    Session session;
    std::vector<std::pair<std::string, std::string>> seen;  // (announced, stored at that moment)
    Subscription subscription =
        session.phase.subscribe([&](const std::string& next) { seen.emplace_back(next, session.phase.get()); });
    EXPECT_TRUE(seen.empty());  // no delivery on subscribe

    session.enter("listening");
    // Setting an equal value is announced again, which gives the second pair, listening beside
    // listening.
    session.enter("listening");
    EXPECT_EQ(session.phase.get(), "listening");
    EXPECT_EQ(seen,
              (std::vector<std::pair<std::string, std::string>>{{"listening", "idle"}, {"listening", "listening"}}));

    subscription.reset();
    session.enter("stopped");
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(session.phase.get(), "stopped");
}

TEST(PublishedTests, ASubscriberOnAnExecutorGetsEachAnnouncedValueThere) {
    ManualExecutor main;
    Session session;
    std::vector<std::pair<std::string, std::string>> seen;
    const Subscription subscription =
        session.phase.subscribe(main, [&](const std::string& next) { seen.emplace_back(next, session.phase.get()); });
    session.enter("listening");
    session.enter("stopped");
    EXPECT_TRUE(seen.empty());
    main.runUntilIdle();
    // Both values were set before the executor ran, so the first pair is listening announced with
    // stopped stored.
    EXPECT_EQ(seen,
              (std::vector<std::pair<std::string, std::string>>{{"listening", "stopped"}, {"stopped", "stopped"}}));
}

}  // namespace
}  // namespace lumenvale
