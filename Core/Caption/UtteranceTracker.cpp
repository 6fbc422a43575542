/*
 * Carries word times and rewrite counts from one flush of a hypothesis to the next. A flush first
 * fits the per-word lists to the new word count, then takes frozen sentences off the front of the
 * per-sentence lists, and only then compares the rest by index. The previous leading list and tail
 * are replaced after their comparisons.
 */
#include "Core/Caption/UtteranceTracker.hpp"

#include <algorithm>

#include "Core/Text/UnicodeText.hpp"

namespace lumenvale {

namespace {

template <class Visit>
void forEachWord(std::string_view text, Visit&& visit) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        const std::size_t blank = text.find(' ', offset);
        const std::size_t end = blank == std::string_view::npos ? text.size() : blank;
        // Neighbouring blanks give an empty span, which is skipped, so "a  b" has two words.
        if (end > offset) visit(text.substr(offset, end - offset));
        offset = end + 1;
    }
}

template <class T>
void dropFront(std::vector<T>& list, std::size_t count) {
    // The count is clamped because erasing past the end is undefined.
    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(std::min(count, list.size())));
}

}  // namespace

std::vector<std::string_view> UtteranceTracker::words(std::string_view text) {
    std::vector<std::string_view> result;
    forEachWord(text, [&](std::string_view word) { result.push_back(word); });
    return result;
}

std::size_t UtteranceTracker::wordCount(std::string_view text) {
    std::size_t count = 0;
    forEachWord(text, [&](std::string_view) { ++count; });
    return count;
}

void UtteranceTracker::alignWords(std::string_view fullText, double at) {
    const std::size_t count = wordCount(fullText);
    if (count > wordFirstSeen.size()) {
        // Only added positions get `at`: growing from two to four words at 7.5 leaves the first
        // two times alone and sets the others to 7.5.
        wordFirstSeen.resize(count, at);
    } else if (count < wordFirstSeen.size()) {
        wordFirstSeen.resize(count);
    }
    wordRevealed.resize(count);
}

std::vector<int> UtteranceTracker::observe(std::string_view fullText, const std::vector<std::string>& displayLeading,
                                           const std::string& tail, int newlyFrozenCount, double at) {
    alignWords(fullText, at);

    std::vector<int> churn;
    if (newlyFrozenCount > 0) {
        const auto frozen = static_cast<std::size_t>(newlyFrozenCount);
        churn.reserve(frozen);
        for (std::size_t index = 0; index < frozen; ++index) {
            // A sentence can freeze without having been in an earlier leading list; it then has no
            // count and reports 0.
            churn.push_back(index < leadingChangeCounts.size() ? leadingChangeCounts[index] : 0);
        }
        // Both lists lose the same front entries, so an index keeps meaning the same sentence.
        // Otherwise the next live sentence would be compared with a frozen one and counted as
        // rewritten.
        dropFront(leadingChangeCounts, frozen);
        dropFront(prevDisplayLeading, frozen);
    }

    for (std::size_t index = 0; index < displayLeading.size(); ++index) {
        if (index < leadingChangeCounts.size()) {
            if (index < prevDisplayLeading.size() && prevDisplayLeading[index] != displayLeading[index]) {
                leadingChangeCounts[index] += 1;
            }
        } else {
            leadingChangeCounts.push_back(0);
        }
    }
    if (leadingChangeCounts.size() > displayLeading.size()) leadingChangeCounts.resize(displayLeading.size());
    prevDisplayLeading = displayLeading;

    if (!UnicodeText::prefixLength(tail, prevTail)) tailChangeCount += 1;
    prevTail = tail;
    return churn;
}

}  // namespace lumenvale
