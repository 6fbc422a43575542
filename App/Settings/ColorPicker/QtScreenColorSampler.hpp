#pragma once
#include <QPointer>
#include <vector>

#include "App/Settings/ColorPicker/ScreenColorSampler.hpp"

class QWidget;

namespace lumenvale {

// Covers every screen with a frameless window showing what the screen showed (QScreen::grabWindow(0)); a left
// click picks that pixel, Esc or a right click cancels. Grabbing the screen needs an X11 session: where the desktop
// refuses it (Wayland) the sampler answers "cancelled".
class QtScreenColorSampler final : public ScreenColorSampler {
public:
    ~QtScreenColorSampler() override;
    void sample(Completion done) override;

    // The overlays now shown, one per screen; empty when no request is pending.
    std::vector<QWidget*> overlays() const;

    static QtScreenColorSampler& shared();

private:
    void finish(std::optional<SrgbColor> color);

    std::vector<QPointer<QWidget>> overlays_;
    Completion pending_;
};

}  // namespace lumenvale
