#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "App/LumenvaleCommandLineMode.hpp"
#include "App/Services/QtStartupWiring.hpp"
#include "App/Views/LumenvaleApplication.hpp"
#include "Core/Log/LumenvaleLog.hpp"
#include "Platform/System/JournaldLogBackend.hpp"

int main(int argc, char** argv) {
    using namespace lumenvale;
    LumenvaleLog::setBackend(std::make_shared<JournaldLogBackend>());
    LumenvaleCommandLineMode::runIfRequested(std::vector<std::string>(argv, argv + argc));

    if (!LumenvaleApplication::canOpenDisplay()) {
        std::puts(LumenvaleApplication::noDisplayMessage);
        return 1;
    }
    LumenvaleApplication application(argc, argv);
    // Both live until the process ends: the windows and every service hang off them.
    static QtStartupWiring* wiring = new QtStartupWiring();
    wiring->launch();
    return application.exec();
}
