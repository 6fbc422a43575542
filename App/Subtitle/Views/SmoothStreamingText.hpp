#pragma once
#include <QColor>
#include <functional>
#include <memory>
#include <string>

#include "App/Subtitle/SmoothStreamingReveal.hpp"
#include "App/Subtitle/Views/CaptionTextView.hpp"

namespace lumenvale {

// One caption text that, when smoothing is on, reveals newly arrived words at a steady pace, with the newest word
// optionally in its own colour and an optional fixed prefix before it.
class SmoothStreamingText final : public CaptionTextView {
public:
    struct Style {
        QString leading;
        QColor leadingColor;
        bool animated = true;
        int paceMS = 150;
        QColor color = Qt::white;
        bool highlightLastWord = false;
        QColor highlightColor;
        bool reduceMotion = false;
    };

    SmoothStreamingText(TimerService& timers, QWidget* parent = nullptr);
    ~SmoothStreamingText() override;

    void setStyle(Style style);
    // A new text streams from what is already revealed.
    void setText(const std::string& text);
    void setOnReveal(std::function<void(int)> onReveal) { reveal_.setOnReveal(std::move(onReveal)); }

    const SmoothStreamingReveal& reveal() const { return reveal_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void applyRuns();

    Style style_;
    SmoothStreamingReveal reveal_;
    std::string text_;
    bool appeared_ = false;
};

}  // namespace lumenvale
