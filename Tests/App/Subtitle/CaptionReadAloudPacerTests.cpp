#include "App/Subtitle/CaptionReadAloudPacer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lumenvale {
namespace {

using Handed = std::vector<std::string>;

CaptionUtterance sentence(std::string text, const Uuid& id) {
    return {std::move(text), CaptionUtterance::Kind::sentence, id};
}
CaptionUtterance translation(std::string text, const Uuid& id) {
    return {std::move(text), CaptionUtterance::Kind::translation, id};
}

// A talk of a sentence every two seconds, each with its translation, longer than a reader can say in that time:
// a minute of it, taken as the view takes it (at each frame and whenever the pacer asks to be called back). What
// is handed never waits long, the reader is never handed much more than it can say, and the newest sentence is
// always reached.
TEST(CaptionReadAloudPacerTests, AFastTalkNeverLeavesTheReaderFarBehind) {
    CaptionReadAloudPacer pacer;
    const std::string words = "This sentence is about as long as a sentence in a talk usually runs.";
    const std::string spanish = "Esta frase es más o menos tan larga como suele ser una frase en una charla.";
    double readerFreeAt = 0;
    double longestBehind = 0;
    Handed all;
    const auto take = [&](double now) {
        for (std::string& text : pacer.take(now)) {
            readerFreeAt = std::max(readerFreeAt, now) + CaptionReadAloudPacer::speakingSeconds(text);
            all.push_back(std::move(text));
        }
        longestBehind = std::max(longestBehind, readerFreeAt - now);
    };
    Uuid last;
    for (int second = 0; second < 60; ++second) {
        for (int tenth = 0; tenth < 10; ++tenth) {
            const double now = second + tenth / 10.0;
            if (tenth == 0 && second % 2 == 0) {
                last = Uuid::random();
                pacer.offer({sentence(words + " " + std::to_string(second), last), translation(spanish, last)}, now);
            }
            if (const auto next = pacer.nextTakeAt(); tenth == 0 || (next && *next <= now)) take(now);
        }
    }
    for (double now = 60; pacer.nextTakeAt(); now += 0.1) take(now);
    // Handed at most a sentence and its translation ahead, each about five seconds of speech.
    EXPECT_LT(longestBehind, 12.0);
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[all.size() - 2], words + " 58");
    EXPECT_EQ(all.back(), spanish);
    // Sentences gave way, said as such.
    EXPECT_NE(std::find_if(all.begin(), all.end(), [](const std::string& text) { return text.starts_with("跳过 "); }),
              all.end());
}

// A reader that keeps up is handed everything, in order; sentences that pile up give way to the newest with one
// short word of how many, and a translation that comes for a given-way sentence is dropped with it; a notice is
// never dropped.
TEST(CaptionReadAloudPacerTests, HeldSentencesGiveWayToTheNewestAndNoticesStay) {
    CaptionReadAloudPacer pacer;
    const Uuid one = Uuid::random(), two = Uuid::random(), three = Uuid::random(), four = Uuid::random();
    pacer.offer({sentence("One.", one), translation("Uno.", one)}, 0);
    EXPECT_EQ(pacer.take(0), (Handed{"One.", "Uno."}));
    EXPECT_FALSE(pacer.nextTakeAt());

    // The reader is still saying those: what comes is held, and the pacer says when to come back.
    pacer.offer({sentence("Two.", two)}, 0.1);
    EXPECT_EQ(pacer.take(0.1), Handed{});
    ASSERT_TRUE(pacer.nextTakeAt());
    EXPECT_GT(*pacer.nextTakeAt(), 0.1);
    EXPECT_EQ(pacer.take(*pacer.nextTakeAt()), Handed{"Two."});

    // A long sentence keeps the reader busy while three more come; the oldest held waited too long.
    const std::string longOne(400, 'a');
    pacer.offer({sentence(longOne, one)}, 10);
    EXPECT_EQ(pacer.take(10), Handed{longOne});
    pacer.offer({sentence("Two.", two), {"识别跟不上", CaptionUtterance::Kind::notice, {}}}, 11);
    pacer.offer({sentence("Three.", three)}, 12);
    pacer.offer({translation("Dos.", two), sentence("Four.", four)}, 13);
    pacer.offer({translation("Tres.", three)}, 14);
    ASSERT_TRUE(pacer.nextTakeAt());
    EXPECT_EQ(pacer.take(*pacer.nextTakeAt()), (Handed{"跳过 2 句", "识别跟不上", "Four."}));
    pacer.offer({translation("Dos.", two), translation("Cuatro.", four)}, 60);
    EXPECT_EQ(pacer.take(60), Handed{"Cuatro."});

    // A new session starts with the reader free.
    pacer.offer({sentence(longOne, one), sentence("Two.", two)}, 70);
    pacer.reset();
    EXPECT_FALSE(pacer.nextTakeAt());
    pacer.offer({sentence("Three.", three)}, 71);
    EXPECT_EQ(pacer.take(71), Handed{"Three."});
}

// The estimate a reader's speed is judged by: a Chinese character is a syllable, a Latin letter a fraction of one.
TEST(CaptionReadAloudPacerTests, SpeakingTimeGrowsWithWhatIsSaid) {
    const double empty = CaptionReadAloudPacer::speakingSeconds("");
    EXPECT_GT(empty, 0);
    EXPECT_NEAR(CaptionReadAloudPacer::speakingSeconds("识别跟不上") - empty, 1.5, 0.01);
    EXPECT_NEAR(CaptionReadAloudPacer::speakingSeconds("Hola a todos") - empty, 10 * 0.07, 0.01);
    EXPECT_GT(CaptionReadAloudPacer::speakingSeconds("¿Cómo estás?"), CaptionReadAloudPacer::speakingSeconds("Como"));
}

}  // namespace
}  // namespace lumenvale
