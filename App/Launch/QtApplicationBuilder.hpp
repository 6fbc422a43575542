#pragma once
#include "App/Launch/QtStartupWiring.hpp"

namespace lumenvale {

class LumenvaleApplication;

// The windowed application as the program runs it, past its command line and single-instance check: the services
// with their production collaborators (or the ones `overrides` swaps), the windows' launch, the shell's shortcuts
// and quit handling, and SIGTERM/SIGINT as quit requests. The program and the end-to-end tests build it alike.
namespace QtApplicationBuilder {

// Builds it over `application` and starts the launch, which runs once the event loop does. The wiring lives until
// the process ends: the windows and every service hang off it, and the process ends without tearing it down.
QtStartupWiring& build(LumenvaleApplication& application, QtStartupWiring::Overrides overrides = {});

}  // namespace QtApplicationBuilder

}  // namespace lumenvale
