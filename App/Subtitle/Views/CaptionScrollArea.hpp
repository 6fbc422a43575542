#pragma once
#include <QScrollArea>
#include <functional>

#include "App/Subtitle/CaptionFollowDriver.hpp"
#include "App/Subtitle/CaptionScrollSurface.hpp"
#include "Core/Runtime/Executors/TimerHandle.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"

namespace lumenvale {

// The scroll area of a caption list and the follow driver's view of it. Input from the user becomes live scrolls
// (begin, steps, end): touchpad wheels by their phases, plain wheels from the first event to 150 ms of quiet,
// scroll-bar drags from press to release, and keyboard and page actions as one step each. Programmatic scrolling
// makes none.
class CaptionScrollArea final : public QScrollArea, public CaptionScrollSurface {
public:
    static constexpr double plainWheelQuietSeconds = 0.15;

    CaptionScrollArea(TimerService& timers, QWidget* parent = nullptr);
    ~CaptionScrollArea() override;

    void setCoordinator(CaptionFollowDriver::Coordinator* coordinator);
    // Rows scroll only below this many pixels from the area's top.
    void setTopMargin(int margin);
    // Adds what the list knows of its rows (their spans, the slack under them) to every reading.
    void setRowReader(std::function<void(Reading&)> reader) { rowReader_ = std::move(reader); }

    // Page Up, Page Down, Home and End scroll the list as the wheel does (a live scroll of one step, reading back
    // when it moves toward the older rows); false for any other key.
    bool scrollForKey(int key);

    Reading read() const override;
    void scrollTo(double y) override;
    void redraw() override;
    bool hasWindow() const override;
    bool windowVisible() const override;
    bool windowFullScreen() const override;
    const void* windowIdentity() const override;
    bool canMoveWindow() const override;
    void moveWindowBy(int dx) override;

protected:
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void begin();
    void step();
    void end();

    TimerService& timers_;
    CaptionFollowDriver::Coordinator* coordinator_ = nullptr;
    bool liveScrollActive_ = false;
    bool phasedWheel_ = false;
    bool discreteAction_ = false;
    int lastValue_ = 0;
    TimerHandle plainWheelQuiet_;
    QWidget* observedDocument_ = nullptr;
    std::function<void(Reading&)> rowReader_;
};

}  // namespace lumenvale
