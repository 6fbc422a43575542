/*
 * Checks a player that fetches a spoken word from a dictionary site and plays it, using scripted
 * HTTPS answers and a recorded audio output. play() marks the request as loading and queues the
 * fetch on the worker; the result comes back through the main executor, after which the clip plays
 * or the alert sounds. Executors and timers move by hand, so a test can step in between these
 * stages to replace the word, destroy the player or hold back the end of a clip.
 */
#include "App/History/HistoryPronunciationAudioPlayer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Platform/Audio/FakeAudioOutput.hpp"
#include "Platform/Network/FakeHttpsFetcher.hpp"
#include "Tests/App/Words/CountingAlertSound.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale {
namespace {

using S = VocabularyPronunciationSource;
using Player = HistoryPronunciationAudioPlayer;
using Urls = std::vector<std::string>;

constexpr int rate = 16000;
// At 16000 frames a second this makes 4000 frames.
constexpr double clipSeconds = 0.25;
const std::string youdaoApple = "https://dict.youdao.com/dictvoice?audio=apple&type=2";
const std::string youdaoPear = "https://dict.youdao.com/dictvoice?audio=pear&type=2";
// The direct address is made from the word itself: its first letter, its first three letters, then
// the whole word.
const std::string cambridgeApple = "https://dictionary.cambridge.org/media/english/us_pron/a/app/apple/apple.mp3";
const std::string cambridgePage = "https://dictionary.cambridge.org/dictionary/english/apple";
// Cannot be derived from the word, so a request for it shows that the look-up page was read.
const std::string cambridgeNamed = "https://dictionary.cambridge.org/media/english/us_pron/u/usa/usa00/usa00123.mp3";

// Returns the bytes and not a path, because the folder lasts no longer than this function.
std::string wavClip(double seconds) {
    TemporaryFolder folder;
    testing::writeWav(folder / "clip.wav", testing::sineAtLevel(-20, seconds, rate), rate);
    return TemporaryFolder::readAll(folder / "clip.wav");
}

// Main and worker are separate executors, so work queued on one stays put while a test runs the
// other.
class HistoryPronunciationAudioPlayerTest : public ::testing::Test {
protected:
    // Runs the fetch on the worker and what it hands back on the main executor, until both are idle.
    void settle() {
        while (worker.runUntilIdle() + main.runUntilIdle() > 0) {
        }
    }
    // Moves virtual time in the output's block steps, running what the steps post.
    void step(double seconds) {
        // Rounding keeps the move that a quotient just under a whole number would lose: step(0.35)
        // makes 35 moves.
        for (int i = 0, n = static_cast<int>(std::lround(seconds / 0.01)); i < n; ++i) {
            timers.advance(0.01);
            main.runUntilIdle();
        }
    }
    // Counts over all clips of a test, so measuring one clip needs the value from before it.
    std::size_t framesPlayed() const { return output->played.size(); }

    ManualExecutor main;
    ManualExecutor worker;
    VirtualClock clock;
    ManualTimerService timers{clock};
    std::shared_ptr<FakeAudioOutput::Record> output = std::make_shared<FakeAudioOutput::Record>();
    FakeHttpsFetcher fetcher;
    CountingAlertSound alert;
    const std::string clip = wavClip(clipSeconds);
    // Declared last so that it is destroyed first, while the executors, fetcher and alert it
    // refers to still exist. The pointer lets a test destroy it earlier.
    std::unique_ptr<Player> player = std::make_unique<Player>(
        Player::Environment{main, worker, fetcher, FakeAudioOutput::factory(timers, output), alert});
};

TEST_F(HistoryPronunciationAudioPlayerTest, FetchesTheDirectClipAsABrowserWouldAndPlaysItToItsEnd) {
    fetcher.answer(youdaoApple, "audio/mpeg", clip);
    // The blanks around the word are stripped before the address is made.
    player->play(S::youdaoUS, "  apple\n");
    EXPECT_TRUE(player->isLoading());
    settle();
    EXPECT_FALSE(player->isLoading());
    EXPECT_TRUE(player->isPlaying());

    const auto requests = fetcher.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].url, youdaoApple);
    EXPECT_EQ(requests[0].headers, (std::vector<std::pair<std::string, std::string>>{
                                       {"User-Agent", "Mozilla/5.0 Lumenvale"}}));
    EXPECT_EQ(requests[0].allowedHosts, Urls{"dict.youdao.com"});

    step(clipSeconds + 0.1);
    EXPECT_FALSE(player->isPlaying());
    // Every frame of the clip was heard, unchanged (after the limiter's look-ahead of silence).
    const auto source = testing::sineAtLevel(-20, clipSeconds, rate);
    const auto& played = output->played;
    // A sine starts with a sample of 0, so the first non-zero sample is the clip's second one;
    // going back by one finds its first.
    const auto start = std::find_if(played.begin(), played.end(), [](float s) { return s != 0; }) - played.begin() - 1;
    ASSERT_GE(start, 0);
    // Also catches pure silence: start is then the last index and no clip fits after it.
    ASSERT_GE(played.size(), start + source.size());
    // Compares 40 of the 4000 frames, at 0, 101, 202 and so on up to 3939.
    for (std::size_t i = 0; i < source.size(); i += 101) EXPECT_NEAR(played[start + i], source[i], 1e-3) << i;
    EXPECT_EQ(alert.count, 0);
}

// Given a successful status and a body, one of two signs is enough: an audio content type in
// either letter case, or a path ending in .mp3. The query is not part of the path, so
// apple.mp3?x=y.wav passes, while a.mp3/apple with text/html does not.
TEST_F(HistoryPronunciationAudioPlayerTest, AcceptsAudioByContentTypeOrAnMp3Address) {
    struct Case {
        std::string url;
        HttpsFetchResult answer;
        bool accepted;
    };
    const Case cases[] = {
        {"https://h/dictvoice?audio=a", HttpsResponse{200, "audio/mpeg", "clip"}, true},
        {"https://h/dictvoice?audio=a", HttpsResponse{200, "Audio/MPEG", "clip"}, true},
        {"https://h/dictvoice?audio=a", HttpsResponse{200, "text/html", "clip"}, false},
        {"https://h/dictvoice?audio=a", HttpsResponse{200, "", "clip"}, false},
        {"https://h/dictvoice?audio=a", HttpsResponse{200, "application/octet-stream", "clip"}, false},
        {"https://h/a/apple.mp3", HttpsResponse{200, "application/octet-stream", "clip"}, true},
        {"https://h/a/apple.MP3", HttpsResponse{200, "application/octet-stream", "clip"}, true},
        {"https://h/a/apple.mp3", HttpsResponse{200, "", "clip"}, true},
        {"https://h/a/apple.mp3?x=y.wav", HttpsResponse{200, "text/html", "clip"}, true},
        {"https://h/a.mp3/apple", HttpsResponse{200, "text/html", "clip"}, false},
        {"https://h/a/apple.mp3", HttpsResponse{299, "audio/mpeg", "clip"}, true},
        {"https://h/a/apple.mp3", HttpsResponse{204, "audio/mpeg", ""}, false},
        {"https://h/a/apple.mp3", HttpsResponse{404, "audio/mpeg", "clip"}, false},
        {"https://h/a/apple.mp3", HttpsResponse{302, "audio/mpeg", "clip"}, false},
        {"https://h/a/apple.mp3", HttpsFetchError{HttpsFetchError::Code::timedOut}, false},
    };
    for (const auto& c : cases) {
        // Several cases share an address but differ in the answer, so each gets its own fetcher.
        FakeHttpsFetcher scripted;
        scripted.answer(c.url, c.answer);
        const auto data = Player::fetchAudioData(scripted, c.url, {});
        EXPECT_EQ(data.has_value(), c.accepted) << c.url;
        if (c.accepted) {
            EXPECT_EQ(*data, "clip");
        }
    }

    // Invalid UTF-8, an empty page and an address without an answer all give nullopt, so a caller
    // has one kind of failure to handle.
    FakeHttpsFetcher pages;
    pages.answer("https://h/page", "text/html", "<p>café</p>");
    pages.answer("https://h/bad", "text/html", std::string("\xff\xfe", 2));
    pages.answer("https://h/empty", "text/html", "");
    EXPECT_EQ(Player::fetchText(pages, "https://h/page", {}), "<p>café</p>");
    EXPECT_EQ(Player::fetchText(pages, "https://h/bad", {}), std::nullopt);
    EXPECT_EQ(Player::fetchText(pages, "https://h/empty", {}), std::nullopt);
    EXPECT_EQ(Player::fetchText(pages, "https://h/missing", {}), std::nullopt);
}

TEST_F(HistoryPronunciationAudioPlayerTest, ARejectedDirectClipFallsBackToTheClipTheLookupPageNames) {
    fetcher.answer(cambridgeApple, HttpsResponse{404, "text/html", "<html>gone</html>"});
    // The UK clip comes first on the page, so taking the first source would play the wrong accent.
    // The src has no host and is resolved against the dictionary's own.
    fetcher.answer(cambridgePage, "text/html; charset=utf-8",
                   R"(<audio><source type="audio/mpeg" src="/media/english/uk_pron/u/ukp/ukpap/ukpapp.mp3"/>)"
                   R"(<source type="audio/mpeg" src="/media/english/us_pron/u/usa/usa00/usa00123.mp3"/></audio>)");
    fetcher.answer(cambridgeNamed, "audio/mpeg", clip);
    player->play(S::cambridgeUS, "Apple");
    settle();
    EXPECT_EQ(fetcher.requestedURLs(), (Urls{cambridgeApple, cambridgePage, cambridgeNamed}));
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(alert.count, 0);
}

TEST_F(HistoryPronunciationAudioPlayerTest, WithoutAnyClipTheAlertSoundsOnce) {
    struct Case {
        S source;
        std::string word;
        Urls requested;
    };
    const std::string htmlPage = R"(<source src="https://evil.example/media/english/us_pron/a/app/apple/x.mp3">)";
    // The last field is the complete list of addresses tried, in order; where it is empty, the
    // alert sounds without a request. The Collins address has no scripted answer, so that fetch
    // yields nothing.
    const Case cases[] = {
        // Youdao and Collins have no lookup page.
        {S::youdaoUS, "apple", {youdaoApple}},
        {S::collinsUK, "apple", {"https://www.collinsdictionary.com/sounds/hwd_sounds/en_gb_apple.mp3"}},
        // A page that names a clip on another host: never fetched.
        {S::cambridgeUS, "apple", {cambridgeApple, cambridgePage}},
        // No address at all.
        {S::oxfordUK, "don't", {}},
    };
    for (const auto& c : cases) {
        FakeHttpsFetcher scripted;
        scripted.answer(youdaoApple, "text/html", "<html>not audio</html>");
        scripted.answer(cambridgePage, "text/html", htmlPage);
        // Shares the executors and the alert with the fixture, so the count is compared with its
        // value before this case.
        Player local({main, worker, scripted, FakeAudioOutput::factory(timers, output), alert});
        const int before = alert.count;
        local.play(c.source, c.word);
        settle();
        EXPECT_EQ(scripted.requestedURLs(), c.requested) << toString(c.source);
        EXPECT_EQ(alert.count, before + 1) << toString(c.source);
        EXPECT_FALSE(local.isPlaying());
        EXPECT_FALSE(local.isLoading());
    }
}

TEST_F(HistoryPronunciationAudioPlayerTest, DataThatIsNoPlayableClipSoundsTheAlert) {
    // Accepted by its address, but an HTML page.
    fetcher.answer(cambridgeApple, HttpsResponse{200, "text/html", "<!doctype html><html>Not found</html>"});
    player->play(S::cambridgeUS, "apple");
    settle();
    // The .mp3 address made the answer count as a clip, so when it turns out unplayable the
    // look-up page is not tried.
    EXPECT_EQ(fetcher.requestedURLs(), Urls{cambridgeApple});
    EXPECT_EQ(alert.count, 1);
    EXPECT_FALSE(player->isPlaying());

    // An MP3 whose frames go from stereo to mono part way: refused before it reaches the decoder.
    fetcher.answer(youdaoApple, "audio/mpeg",
                   TemporaryFolder::readAll(std::string(LUMENVALE_FIXTURES_DIR) +
                                            "/fuzz/DownloadedClip/mp3-stereo-then-mono.mp3"));
    player->play(S::youdaoUS, "apple");
    settle();
    EXPECT_EQ(alert.count, 2);
    EXPECT_FALSE(player->isPlaying());

    // A clip the output will not play.
    fetcher.answer(youdaoApple, "audio/mpeg", clip);
    // The bytes are a good clip this time; the failure comes from opening the output.
    output->failOpen = -1;
    player->play(S::youdaoUS, "apple");
    settle();
    EXPECT_EQ(alert.count, 3);
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(HistoryPronunciationAudioPlayerTest, ABlankWordChangesNothing) {
    fetcher.answer(youdaoApple, "audio/mpeg", clip);
    player->play(S::youdaoUS, "apple");
    settle();
    step(0.05);
    const std::size_t before = framesPlayed();
    // Trims to nothing, so the running clip is left alone: no request, no stop and no second
    // opening of the output.
    player->play(S::youdaoUS, " \n\t");
    settle();
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(fetcher.requests().size(), 1u);
    step(0.05);
    EXPECT_GT(framesPlayed(), before);
    EXPECT_EQ(output->openCount, 1);
}

TEST_F(HistoryPronunciationAudioPlayerTest, ANewRequestAbandonsTheRunningFetchWithoutAnAlert) {
    fetcher.answer(youdaoApple, "audio/mpeg", wavClip(1.0));
    fetcher.answer(youdaoPear, "audio/mpeg", clip);
    player->play(S::youdaoUS, "apple");
    // Nothing has run yet, so both fetches are queued on the worker when the second word replaces
    // the first.
    player->play(S::youdaoUS, "pear");
    settle();
    // The first fetch found itself cancelled before its request.
    EXPECT_EQ(fetcher.requestedURLs(), Urls{youdaoPear});
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(output->openCount, 1);
    step(clipSeconds + 0.1);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(alert.count, 0);

    // Cancelled while its request runs: what it fetched is dropped.
    fetcher.setOnFetch([&](const HttpsRequest& request) {
        // Runs inside the fetch for apple. The check on the address keeps the fetch for pear from
        // asking for pear again without end.
        if (request.url == youdaoApple) player->play(S::youdaoUS, "pear");
    });
    player->play(S::youdaoUS, "apple");
    settle();
    // The first pear belongs to the part above. Apple was requested this time but not played: the
    // two openings of the output are one for each pear.
    EXPECT_EQ(fetcher.requestedURLs(), (Urls{youdaoPear, youdaoApple, youdaoPear}));
    EXPECT_EQ(output->openCount, 2);
    EXPECT_EQ(alert.count, 0);
}

TEST_F(HistoryPronunciationAudioPlayerTest, TheSameWordAgainStopsAtOnceAndPlaysFromTheStart) {
    fetcher.answer(youdaoApple, "audio/mpeg", clip);
    player->play(S::youdaoUS, "apple");
    settle();
    step(0.1);
    player->play(S::youdaoUS, "apple");
    // Checked before settle(), because the old sound has to end in play() itself and not when the
    // new clip arrives.
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(output->running);
    const std::size_t before = framesPlayed();
    settle();
    // The player asks for the clip again instead of reusing the one it just played.
    EXPECT_EQ(fetcher.requests().size(), 2u);
    EXPECT_TRUE(player->isPlaying());
    step(clipSeconds + 0.1);
    EXPECT_FALSE(player->isPlaying());
    // The whole clip again, from its first frame.
    EXPECT_GE(framesPlayed() - before, static_cast<std::size_t>(clipSeconds * rate));
    // Compares frame 100 of both runs, counted from where each began, so the silence at the start
    // falls in the same place.
    EXPECT_NEAR(output->played[before + 100], output->played[100], 1e-6);
}

TEST_F(HistoryPronunciationAudioPlayerTest, TheEndOfAReplacedClipDoesNotStopTheNewOne) {
    fetcher.answer(youdaoApple, "audio/mpeg", clip);
    fetcher.answer(youdaoPear, "audio/mpeg", wavClip(1.0));
    player->play(S::youdaoUS, "apple");
    settle();
    // The clip's end is reported, but the main executor has not run it yet when the next word comes.
    for (int i = 0; i < 40 && main.pendingCount() == 0; ++i) timers.advance(0.01);
    // Time has moved without the main executor, so the end of the first clip is queued but
    // undelivered. The assertion makes sure that this situation really arose.
    ASSERT_GT(main.pendingCount(), 0u);
    player->play(S::youdaoUS, "pear");
    // The outdated end runs here, after play() has taken on the new word, and must not be applied
    // to it.
    settle();
    EXPECT_TRUE(player->isPlaying());
    step(0.5);
    EXPECT_TRUE(player->isPlaying());
    // Together 1.2 seconds, past the 1.0 of the clip, so it has now stopped at its own end.
    step(0.7);
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(HistoryPronunciationAudioPlayerTest, APlayerGoneMidFetchNeitherAlertsNorPlays) {
    // Gone before the worker started.
    player->play(S::youdaoUS, "apple");
    // The fetch is still queued and has to notice that the player is gone before it makes a
    // request.
    player.reset();
    settle();
    EXPECT_TRUE(fetcher.requests().empty());

    // Gone while the request runs, which then answers with nothing usable.
    player = std::make_unique<Player>(
        Player::Environment{main, worker, fetcher, FakeAudioOutput::factory(timers, output), alert});
    // Destroys the player in the middle of its own fetch. No answer is scripted, so the fetch
    // yields nothing, which would sound the alert if the player still existed.
    fetcher.setOnFetch([&](const HttpsRequest&) { player.reset(); });
    player->play(S::youdaoUS, "apple");
    settle();
    EXPECT_EQ(fetcher.requests().size(), 1u);
    EXPECT_EQ(alert.count, 0);
    EXPECT_EQ(output->openCount, 0);
}

}  // namespace
}  // namespace lumenvale
