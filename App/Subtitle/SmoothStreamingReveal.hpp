#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Runtime/Executors/TimerHandle.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"

namespace lumenvale {

// Reveals a caption text word by word at a steady pace, faster when behind and all at once when far behind.
// Counts are user-perceived characters; a space is U+0020 only. Main thread only: the timer service must run its
// work there.
class SmoothStreamingReveal {
public:
    struct Options {
        bool animated = true;
        int paceMS = 150;
        bool reduceMotion = false;
    };

    // Where the revealed part splits: [0, highlightStart) plain, [highlightStart, visibleEnd) in the highlight
    // colour, both in bytes of the text.
    struct Split {
        std::size_t highlightStart = 0;
        std::size_t visibleEnd = 0;
    };

    static constexpr int jumpBacklog = 400;

    explicit SmoothStreamingReveal(TimerService& timers);
    ~SmoothStreamingReveal();
    SmoothStreamingReveal(const SmoothStreamingReveal&) = delete;
    SmoothStreamingReveal& operator=(const SmoothStreamingReveal&) = delete;

    void setOptions(Options options) { options_ = options; }
    // Told the revealed count after every change of it.
    void setOnReveal(std::function<void(int)> onReveal) { onReveal_ = std::move(onReveal); }
    // Told after every change of the count, for redrawing.
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

    // The view appeared (with its current text) or its text changed.
    void stream(std::string text);
    // The view disappeared: the reveal stops, the count stays.
    void disappear();

    const std::string& text() const { return text_; }
    int revealedCount() const { return revealedCount_; }
    bool isRevealing() const { return ticker_.isActive(); }

    // The wait after a step with `remaining` characters pending before it, in milliseconds.
    static double stepDelayMilliseconds(double paceMS, int remaining);
    static Split split(std::string_view text, int revealedCount, bool highlightLastWord);

private:
    struct Characters {
        std::vector<std::size_t> ends;  // byte end of each character
        std::vector<bool> spaces;       // the character is U+0020
    };
    static Characters charactersOf(std::string_view text);

    void startReveal();
    void pass(std::shared_ptr<const Characters> characters, int i);
    void setCount(int count);

    TimerService& timers_;
    Options options_;
    std::function<void(int)> onReveal_;
    std::function<void()> onChange_;
    std::string text_;
    int revealedCount_ = 0;
    TimerHandle ticker_;
    std::shared_ptr<int> generation_ = std::make_shared<int>(0);
};

}  // namespace lumenvale
