#include "App/Preferences/FloatingSubtitleWindowConfigurator.hpp"

namespace lumenvale {

void FloatingSubtitleWindowConfigurator::applyStacking(WindowSystem::Window& window, bool keepOnTop) {
    window.setLevel(keepOnTop ? WindowSystem::Level::floating : WindowSystem::Level::normal);
    window.setCollectionBehavior(keepOnTop ? WindowSystem::onTopCollectionBehavior
                                           : WindowSystem::ordinaryCollectionBehavior);
}

void FloatingSubtitleWindowConfigurator::configure(WindowSystem::Window& window, bool keepOnTop) {
    // The host windows are translucent and stay up when the application is deactivated by construction; what is
    // left to choose is the stacking.
    applyStacking(window, keepOnTop);
}

}  // namespace lumenvale
