#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "App/LumenvaleCommandLineMode.hpp"
#include "Core/Log/LumenvaleLog.hpp"
#include "Platform/System/JournaldLogBackend.hpp"

int main(int argc, char** argv) {
    using namespace lumenvale;
    LumenvaleLog::setBackend(std::make_shared<JournaldLogBackend>());
    LumenvaleCommandLineMode::runIfRequested(std::vector<std::string>(argv, argv + argc));

    std::puts("Lumenvale: the user interface is not built yet.");
    return 0;
}
