#pragma once
#include <cstddef>
#include <functional>

namespace lumenvale {

// The close, minimise and zoom buttons a window draws in its top band, in that order, kinds the window lacks left
// out. Origins are in the window's content coordinates, y growing downwards. Main thread only.
class WindowButtons {
public:
    struct Point {
        double x = 0;
        double y = 0;
    };

    virtual ~WindowButtons() = default;
    virtual std::size_t count() const = 0;
    virtual double buttonHeight(std::size_t index) const = 0;
    virtual Point origin(std::size_t index) const = 0;
    virtual void setOrigin(std::size_t index, Point origin) = 0;
    virtual void setHidden(bool hidden) = 0;
    virtual void setAlpha(double alpha) = 0;
    // Animates every button's alpha to `alpha` over `seconds`; `completed` runs on the main thread afterwards.
    virtual void animateAlpha(double alpha, double seconds, std::function<void()> completed) = 0;
};

}  // namespace lumenvale
