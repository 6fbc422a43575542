#pragma once
// The busy live session the caption benchmarks share: about 20 partials a second, utterances growing word by word
// up to 60 words, a final every few seconds. Deterministic, so every run sees the same session.
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "Core/Caption/ASREvent.hpp"
#include "bench/Support/Lcg.hpp"

namespace lumenvale {
namespace {

constexpr double kPartialSpacing = 0.05;

struct TimedEvent {
    double at;  // seconds after the start
    ASREvent event;
};

std::vector<TimedEvent> generatedSession(double wallStart, double sessionSeconds) {
    static const char* const words[] = {"the",   "weather", "was",    "cold",   "so",     "we",    "stayed",
                                        "inside", "and",    "talked", "about",  "plans",  "for",   "next",
                                        "week",  "because", "nobody", "knew",   "what",   "would", "happen",
                                        "after", "lunch",   "maybe",  "people", "should", "just",  "wait"};
    Lcg random;
    std::vector<TimedEvent> events;
    double t = 0;
    while (t < sessionSeconds) {
        const int length = random.between(12, 60);
        std::string text;
        int sinceMark = 0;
        for (int word = 1; word <= length; ++word) {
            if (!text.empty()) text += ' ';
            std::string next = words[random.next() % std::size(words)];
            if (sinceMark == 0) next[0] = static_cast<char>(next[0] - 'a' + 'A');
            text += next;
            ++sinceMark;
            if (sinceMark >= 8 && random.between(0, 3) == 0) {
                text += '.';
                sinceMark = 0;
            } else if (sinceMark >= 4 && random.between(0, 5) == 0) {
                text += ',';
            }
            events.push_back({t, ASREvent::partial(text, word, wallStart + t)});
            t += kPartialSpacing;
        }
        if (sinceMark > 0) text += '.';
        events.push_back({t, ASREvent::final(text, wallStart + t - length * kPartialSpacing, wallStart + t,
                                             EndpointReason::engineFinal)});
        t += 0.3;  // a short pause between utterances
    }
    return events;
}

}  // namespace
}  // namespace lumenvale
