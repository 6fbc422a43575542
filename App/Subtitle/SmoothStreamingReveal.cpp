/*
 * Turns a text that may keep growing into a rising count of revealed characters. stream() stores
 * the text and either sets the count at once or starts a chain of timer callbacks, where each pass
 * uncovers one word, reports the new count and schedules the next pass. Starting or stopping a
 * reveal raises the shared generation number, so a callback queued earlier finds a stale number,
 * or an expired pointer once the object is gone, and returns. split() uses none of this state.
 */
#include "App/Subtitle/SmoothStreamingReveal.hpp"

#include <algorithm>

#include "Core/Text/UnicodeText.hpp"

namespace lumenvale {

SmoothStreamingReveal::SmoothStreamingReveal(TimerService& timers) : timers_(timers) {}

SmoothStreamingReveal::~SmoothStreamingReveal() {
    ticker_.cancel();
    ++*generation_;
}

SmoothStreamingReveal::Characters SmoothStreamingReveal::charactersOf(std::string_view text) {
    Characters result;
    std::size_t offset = 0;
    for (const UnicodeText::Character& character : UnicodeText::characters(text)) {
        // The characters are views into `text`, so the pointer difference is a byte offset; "a b"
        // gives the ends 1, 2 and 3.
        offset = static_cast<std::size_t>(character.text.data() - text.data()) + character.text.size();
        result.ends.push_back(offset);
        result.spaces.push_back(character.text == " ");
    }
    return result;
}

double SmoothStreamingReveal::stepDelayMilliseconds(double paceMS, int remaining) {
    // At a pace of 150, up to 24 remaining characters wait 150 ms, 30 wait 120 ms, and from 40 on
    // the floor of 90 ms holds.
    return std::max(paceMS * 24.0 / std::max(remaining, 24), 90.0);
}

SmoothStreamingReveal::Split SmoothStreamingReveal::split(std::string_view text, int revealedCount,
                                                         bool highlightLastWord) {
    const Characters characters = charactersOf(text);
    const int visible = std::min<int>(revealedCount, static_cast<int>(characters.ends.size()));
    Split result;
    result.visibleEnd = visible > 0 ? characters.ends[visible - 1] : 0;
    result.highlightStart = result.visibleEnd;
    if (!highlightLastWord || visible == 0) return result;
    // Trailing spaces are stepped over before the word: "hi you " with 7 revealed goes back to 6,
    // then to 3, so bytes 3 to 7 are highlighted, the last space included.
    int start = visible;
    while (start > 0 && characters.spaces[start - 1]) --start;
    if (start == 0) return result;  // all spaces: no highlight
    while (start > 0 && !characters.spaces[start - 1]) --start;
    result.highlightStart = start > 0 ? characters.ends[start - 1] : 0;
    return result;
}

void SmoothStreamingReveal::setCount(int count) {
    // Stored before the callbacks run, so they read the new count.
    revealedCount_ = count;
    if (onChange_) onChange_();
    if (onReveal_) onReveal_(count);
}

void SmoothStreamingReveal::stream(std::string text) {
    text_ = std::move(text);
    const int n = static_cast<int>(UnicodeText::characterCount(text_));
    if (options_.animated && !options_.reduceMotion) {
        if (n < revealedCount_) {
            revealedCount_ = n;
            if (onChange_) onChange_();
        }
        // Nothing new to reveal; a reveal still running is left alone.
        if (revealedCount_ >= n) return;
        startReveal();
        return;
    }
    // A pass still pending would continue from its own older position and lower the count again.
    ticker_.cancel();
    ++*generation_;
    setCount(n);
}

void SmoothStreamingReveal::disappear() {
    ticker_.cancel();
    ++*generation_;
}

void SmoothStreamingReveal::startReveal() {
    ticker_.cancel();
    ++*generation_;
    auto characters = std::make_shared<const Characters>(charactersOf(text_));
    const int generation = *generation_;
    std::weak_ptr<int> alive = generation_;
    // The first pass reads the count once; later passes continue from their own position.
    ticker_ = timers_.after(0, [this, alive, generation, characters] {
        const auto current = alive.lock();
        if (!current || *current != generation) return;
        pass(characters, revealedCount_);
    });
}

void SmoothStreamingReveal::pass(std::shared_ptr<const Characters> characters, int i) {
    const int n = static_cast<int>(characters->ends.size());
    if (i >= n) return;
    const int remaining = n - i;
    // With 401 characters pending the whole text appears at once; with 400 it still goes word by
    // word.
    if (remaining > jumpBacklog) {
        setCount(n);
        return;
    }
    // Takes leading spaces, one word and the spaces after it: "hi you" stops at 3, then at 6. As i
    // < n, each pass moves forward.
    int j = i;
    while (j < n && characters->spaces[j]) ++j;
    while (j < n && !characters->spaces[j]) ++j;
    while (j < n && characters->spaces[j]) ++j;
    // Read before setCount, whose callbacks may call stream(); without the comparison this pass
    // would replace the newer reveal's timer.
    const int generation = *generation_;
    setCount(j);
    if (*generation_ != generation) return;  // onReveal started another reveal
    const double waitSeconds = stepDelayMilliseconds(options_.paceMS, remaining) / 1000.0;
    std::weak_ptr<int> alive = generation_;
    ticker_ = timers_.after(waitSeconds, [this, alive, generation, characters, j] {
        const auto current = alive.lock();
        if (!current || *current != generation) return;
        pass(characters, j);
    });
}

}  // namespace lumenvale
