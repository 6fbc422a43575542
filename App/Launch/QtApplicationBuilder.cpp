/*
 * Starts the wiring, then ties its shell to the application's event hook, quit handler and
 * termination signals.
 */
#include "App/Launch/QtApplicationBuilder.hpp"

#include "App/Launch/Views/LumenvaleShell.hpp"
#include "App/Views/Application/LumenvaleApplication.hpp"

namespace lumenvale {

QtStartupWiring& QtApplicationBuilder::build(LumenvaleApplication& application, QtStartupWiring::Overrides overrides) {
    auto* wiring = new QtStartupWiring(std::move(overrides));
    // launch() creates the shell, so shell() may be dereferenced only after it.
    wiring->launch();
    LumenvaleShell& shell = wiring->shell();
    shell.installInto(application.eventHook(), [&application] { application.requestQuit(); });
    application.setQuitHandler([&shell] { return shell.shouldTerminateNow(); });
    application.installTerminationSignals();
    return *wiring;
}

}  // namespace lumenvale
