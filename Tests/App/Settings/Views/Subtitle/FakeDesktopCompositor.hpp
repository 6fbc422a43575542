#pragma once
#include "App/Desktop/DesktopCompositor.hpp"

namespace lumenvale::testing {

// A desktop whose compositor the test starts and stops.
class FakeDesktopCompositor final : public DesktopCompositor {
public:
    explicit FakeDesktopCompositor(bool active = true) : DesktopCompositor(active) {}
    using DesktopCompositor::setActive;
};

}  // namespace lumenvale::testing
