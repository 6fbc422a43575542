/*
 * Paces caption utterances to the speed of a screen reader. Offered utterances queue in held_, and
 * take releases them from the front while readerFreeAt_, the estimated end of the speech handed so
 * far, is near enough to now. When a caption at the front has waited too long, skipToNewest thins
 * the queue and a notice with the count goes out first. The sentences it drops are remembered in
 * skipped_, which offer consults so that their late translations are not queued.
 */
#include "App/Subtitle/CaptionReadAloudPacer.hpp"

#include <algorithm>
#include <set>

#include "Core/Runtime/Localizer.hpp"
#include "Core/Translation/LocalizedFormat.hpp"

namespace lumenvale {

namespace {

// How many given-way sentences are remembered for their late translations.
constexpr std::size_t skippedKept = 64;

// The code points of UTF-8 text; a broken byte counts as one.
template <typename Each>
void eachCodePoint(std::string_view text, Each each) {
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // The tests run from the highest lead byte down, and a stray continuation byte (0x80 to
        // 0xBF) falls through to length 1. For C3 A9 the length is 2, the masked lead is 3 and the
        // point becomes (3 << 6) | 0x29 = 0xE9.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        char32_t point = length == 1 ? lead : lead & (0x3F >> (length - 1));
        // The second bound stops a sequence cut off at the end of the text from being read past
        // it.
        for (std::size_t more = 1; more < length && at + more < text.size(); ++more)
            point = (point << 6) | (static_cast<unsigned char>(text[at + more]) & 0x3F);
        each(point);
        at += length;
    }
}

bool isIdeograph(char32_t point) {
    return (point >= 0x3400 && point <= 0x9FFF) || (point >= 0xF900 && point <= 0xFAFF) ||
           (point >= 0x20000 && point <= 0x3FFFF);
}

bool isLetterOrDigit(char32_t point) {
    // Or-ing 0x20 folds upper case onto lower, so 'A' (0x41) is tested as 'a' (0x61).
    if (point < 0x80) return (point >= '0' && point <= '9') || ((point | 0x20) >= 'a' && (point | 0x20) <= 'z');
    // Accented Latin, Greek, Cyrillic and the like: one sound each, as a plain letter.
    return point >= 0xC0 && point < 0x2000;
}

}  // namespace

double CaptionReadAloudPacer::speakingSeconds(std::string_view text) {
    // The starting 0.35 is the pause, charged even for empty text. "Hi, 你好" comes to 0.35 + 2 ×
    // 0.07 + 0.1 + 2 × 0.3 = 1.19 s; the space adds nothing.
    double seconds = 0.35;
    eachCodePoint(text, [&](char32_t point) {
        if (isIdeograph(point)) {
            seconds += 0.3;
        } else if (isLetterOrDigit(point)) {
            seconds += 0.07;
        } else if (point != ' ' && point != '\n' && point != '\t') {
            seconds += 0.1;
        }
    });
    return seconds;
}

void CaptionReadAloudPacer::offer(std::vector<CaptionUtterance> utterances, double now) {
    for (CaptionUtterance& utterance : utterances) {
        if (utterance.text.empty()) continue;
        if (utterance.kind == CaptionUtterance::Kind::translation &&
            std::find(skipped_.begin(), skipped_.end(), utterance.sentence) != skipped_.end())
            continue;
        held_.push_back({std::move(utterance), now});
    }
}

std::vector<std::string> CaptionReadAloudPacer::take(double now) {
    std::vector<std::string> handed;
    const auto hand = [&](std::string text) {
        // Taking the later of the two times keeps an idle reader from building up credit. A 2 s
        // text handed at 10 to a free reader sets 12, so the next one goes out from 11.2.
        readerFreeAt_ = std::max(readerFreeAt_, now) + speakingSeconds(text);
        handed.push_back(std::move(text));
    };
    // After a skip the newest sentence follows its notice at once.
    bool skipping = false;
    while (!held_.empty() && (skipping || readerFreeAt_ - now <= handAhead)) {
        const CaptionUtterance& front = held_.front().utterance;
        // A sentence is never cut from its translation once it is said.
        const bool followsSaid = front.kind == CaptionUtterance::Kind::translation && lastSaid_ == front.sentence;
        // Notices and the translation of the sentence just said never start a skip, however long
        // they have waited.
        if (front.kind != CaptionUtterance::Kind::notice && !followsSaid && now - held_.front().since > longestWait) {
            // A result of 0 means no other sentence was held, so the late one is said without a
            // notice. A skip replaces held_ and leaves `front` dangling, which is why the lines
            // below read held_.front() again.
            if (const long long given = skipToNewest(); given > 0) {
                hand(localizedFormat(localized(skippedMessage), {given}));
                skipping = true;
            }
        }
        if (held_.front().utterance.kind == CaptionUtterance::Kind::sentence) {
            lastSaid_ = held_.front().utterance.sentence;
            // Only the newest sentence jumps the wait; its translation is timed by the ordinary
            // test again.
            skipping = false;
        }
        hand(std::move(held_.front().utterance.text));
        held_.pop_front();
    }
    return handed;
}

long long CaptionReadAloudPacer::skipToNewest() {
    // The newest sentence held (its translation with it), else the newest translation; the captions before it give
    // way, notices stay.
    auto newest = std::find_if(held_.rbegin(), held_.rend(), [](const Held& held) {
        return held.utterance.kind == CaptionUtterance::Kind::sentence;
    });
    if (newest == held_.rend()) {
        newest = std::find_if(held_.rbegin(), held_.rend(), [](const Held& held) {
            return held.utterance.kind == CaptionUtterance::Kind::translation;
        });
    }
    if (newest == held_.rend()) return 0;
    const Uuid kept = newest->utterance.sentence;
    std::set<Uuid> given;
    std::deque<Held> left;
    for (Held& held : held_) {
        // Matching by id keeps the translation of the kept sentence too. With A, A's translation,
        // a notice and B held, the notice and B stay and the set counts A once.
        if (held.utterance.kind != CaptionUtterance::Kind::notice && held.utterance.sentence != kept) {
            given.insert(held.utterance.sentence);
            continue;
        }
        left.push_back(std::move(held));
    }
    held_ = std::move(left);
    for (const Uuid& sentence : given) {
        skipped_.push_back(sentence);
        if (skipped_.size() > skippedKept) skipped_.pop_front();
    }
    return static_cast<long long>(given.size());
}

std::optional<double> CaptionReadAloudPacer::nextTakeAt() const {
    if (held_.empty()) return std::nullopt;
    // This may lie in the past when the reader is idle, which means take can hand something at
    // once.
    return readerFreeAt_ - handAhead;
}

void CaptionReadAloudPacer::reset() {
    held_.clear();
    skipped_.clear();
    lastSaid_.reset();
    readerFreeAt_ = 0;
}

}  // namespace lumenvale
