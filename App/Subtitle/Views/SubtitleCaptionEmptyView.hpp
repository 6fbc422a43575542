#pragma once
#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QWidget>

class QAbstractButton;
#include <functional>
#include <optional>
#include <vector>

#include "App/Subtitle/SubtitleCaptionStageModel.hpp"

namespace lumenvale {

// What the caption area shows with nothing to show: a tinted badge with the presentation's symbol beside a title
// and its hint lines, centred a little above the middle. The checking badge pulses while `pulsing` is on and the
// view is shown. While idle, the badge and its texts are a button that runs the start action; a press anywhere else
// is left to the window (a drag moves it).
class SubtitleCaptionEmptyView final : public QWidget {
public:
    using Presentation = SubtitleCaptionStageModel::CaptionEmptyPresentation;

    explicit SubtitleCaptionEmptyView(QWidget* parent = nullptr);

    void setPresentation(Presentation presentation, bool pulsing);
    // What a click on the idle badge or its texts runs; none leaves them inert.
    void setStartAction(std::function<void()> action);
    // The clickable part while idle with a start action, in this view's coordinates; empty otherwise.
    QRect startTarget() const;
    Presentation presentation() const { return presentation_; }
    bool isPulsing() const { return pulse_.isActive(); }

    static QColor tint(Presentation presentation);
    static const char* symbol(Presentation presentation);
    // Scale and opacity of the badge's symbol at pulse phase 0...1 (checking only moves with the phase).
    // The badge pulses while the session waits: for the recogniser, for sound, or for speech in what it hears.
    static bool pulses(Presentation presentation) {
        return presentation == Presentation::preparing || presentation == Presentation::checking ||
               presentation == Presentation::hearing;
    }
    static double iconScale(Presentation presentation, bool pulsing, double phase);
    static double iconOpacity(Presentation presentation, bool pulsing, double phase);

    static constexpr double badgeSide = 42;
    // The pulse's frame interval: a slow breathing needs no more than about 15 frames a second.
    static constexpr int pulseFrameMilliseconds = 66;
    // Ease-in-out phase 0...1...0 over 2.5 s, `milliseconds` into the pulse.
    static double pulsePhase(qint64 milliseconds);
    static constexpr double maximumWidth = 440;

    // How many times the texts were measured and placed, and the badge's symbol drawn: a pulse frame does neither.
    int layoutsMade() const { return layoutsMade_; }
    int symbolsDrawn() const { return symbolsDrawn_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void startPulse();
    // The texts fitted to the width and where they and the badge go, kept until the size, the presentation or the
    // font changes.
    struct Layout {
        QRectF badge;
        QRectF texts;  // all the text lines together
        struct Line {
            QString text;
            QFont font;
            QRectF frame;
        };
        std::vector<Line> lines;
    };
    const Layout& layout();
    // The badge's circle, and its symbol in its tint at the largest pulse scale: drawn once per presentation and
    // pixel density.
    const QImage& badgeImage(qreal ratio);
    const QImage& symbolImage(qreal ratio);
    void invalidateLayout();
    void placeStartTarget();

    Presentation presentation_ = Presentation::idle;
    bool pulsing_ = false;
    double phase_ = 1;
    QTimer pulse_;
    QElapsedTimer pulseClock_;
    std::optional<Layout> layout_;
    QImage badge_;
    QImage symbol_;
    int layoutsMade_ = 0;
    int symbolsDrawn_ = 0;
    QAbstractButton* startTarget_;
    std::function<void()> startAction_;
};

}  // namespace lumenvale
