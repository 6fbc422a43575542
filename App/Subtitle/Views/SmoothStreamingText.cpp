/*
 * Passes the text to a reveal object that decides how much of it shows, and turns that state into
 * coloured runs for the base view. Changes of style, text or reveal all end in applyRuns, which
 * builds the runs anew. Hiding the view clears appeared_, and the next show streams the text
 * again.
 */
#include "App/Subtitle/Views/SmoothStreamingText.hpp"

#include "App/Views/QtString.hpp"

namespace lumenvale {

SmoothStreamingText::SmoothStreamingText(TimerService& timers, QWidget* parent)
    : CaptionTextView(parent), reveal_(timers) {
    reveal_.setOnChange([this] { applyRuns(); });
}

// text_ is destroyed before reveal_, so a late callback into applyRuns would read a dead string.
SmoothStreamingText::~SmoothStreamingText() { reveal_.setOnChange({}); }

void SmoothStreamingText::setStyle(Style style) {
    style_ = std::move(style);
    reveal_.setOptions({style_.animated, style_.paceMS, style_.reduceMotion});
    applyRuns();
}

void SmoothStreamingText::setText(const std::string& text) {
    if (text == text_ && appeared_) return;
    text_ = text;
    // The text streams when the view is on screen; a view not shown yet streams when it appears.
    if (appeared_ || isVisible()) {
        appeared_ = true;
        reveal_.stream(text_);
    }
    applyRuns();
}

void SmoothStreamingText::showEvent(QShowEvent* event) {
    CaptionTextView::showEvent(event);
    appeared_ = true;
    reveal_.stream(text_);
}

void SmoothStreamingText::hideEvent(QHideEvent* event) {
    CaptionTextView::hideEvent(event);
    appeared_ = false;
    reveal_.disappear();
}

void SmoothStreamingText::applyRuns() {
    std::vector<Run> runs;
    if (!style_.leading.isEmpty()) {
        runs.push_back({text_.empty() ? style_.leading : style_.leading + QLatin1Char(' '), style_.leadingColor});
    }
    const std::string& shown = reveal_.text();
    const SmoothStreamingReveal::Split split =
        SmoothStreamingReveal::split(shown, reveal_.revealedCount(), style_.highlightLastWord);
    const std::string_view view(shown);
    // With highlightStart 6 and visibleEnd 11, bytes 0 to 5 take the plain colour and 6 to 10 the
    // highlight; later bytes are left out.
    if (split.highlightStart > 0) runs.push_back({qt(view.substr(0, split.highlightStart)), style_.color});
    if (split.visibleEnd > split.highlightStart) {
        runs.push_back({qt(view.substr(split.highlightStart, split.visibleEnd - split.highlightStart)),
                        style_.highlightColor});
    }
    setRuns(std::move(runs));
}

}  // namespace lumenvale
