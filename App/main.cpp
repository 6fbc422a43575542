#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "App/Launch/LumenvaleCommandLineMode.hpp"
#include "App/Launch/QtApplicationBuilder.hpp"
#include "App/Launch/QtChineseTranslations.hpp"
#include "App/Launch/QtSingleInstance.hpp"
#include "App/Launch/Views/LumenvaleShell.hpp"
#include "App/Session/Diagnostics/LiveResourceCleanup.hpp"
#include "App/Views/Application/LumenvaleApplication.hpp"
#include "Core/Log/LumenvaleLog.hpp"
#include "Platform/System/JournaldLogBackend.hpp"

#ifdef LUMENVALE_JEMALLOC
// jemalloc reads its settings from this symbol. One arena and small per-thread caches: most of the program's threads
// wait, and full caches and an arena per core held megabytes; without caches at all the capture thread's buffers went
// through the shared arena for a third more CPU while listening to silence. Freed pages go back to the system after a
// second: at once, those buffers were unmapped and faulted in again for several times the capture thread's CPU.
extern "C" {
const char* malloc_conf =
    "narenas:1,tcache_max:65536,tcache_nslots_small_max:8,tcache_nslots_large:2,dirty_decay_ms:1000,muzzy_decay_ms:0";
}
#endif

int main(int argc, char** argv) {
    using namespace lumenvale;
    LiveResourceCleanup::holdMapThreshold();
    LumenvaleLog::setBackend(std::make_shared<JournaldLogBackend>());
    LumenvaleCommandLineMode::runIfRequested(std::vector<std::string>(argv, argv + argc));

    const DisplayPlatformChoice display = LumenvaleApplication::chooseDisplayPlatform();
    if (display.outcome == DisplayPlatformChoice::Outcome::refuse) {
        std::fprintf(stderr, "%s\n", display.refusal.c_str());
        return 1;
    }
    LumenvaleApplication application(argc, argv);
    QtChineseTranslations::install(application);
    // One instance per user: a second start brings the first one's subtitle window up and ends here.
    static QtStartupWiring* wiring = nullptr;
    static QtSingleInstance* instance = new QtSingleInstance();
    if (instance->handOverToRunningInstance()) return 0;
    const auto listening = instance->listen([] {
        if (wiring != nullptr) wiring->shell().handleReopen();
    });
    if (listening == QtSingleInstance::ListenResult::handedOver) return 0;
    if (listening == QtSingleInstance::ListenResult::failed) {
        // Without the lock a later start could not find this one, and two instances would share one index.
        const QString refusal =
            QStringLiteral("Lumenvale 无法确认只有一个实例在运行（%1 不可用），已退出。").arg(instance->socketPath());
        std::fprintf(stderr, "%s\n", refusal.toLocal8Bit().constData());
        QtSingleInstance::showRefusal(refusal);
        return 2;
    }

    wiring = &QtApplicationBuilder::build(application);
    const int status = application.exec();
    // The quit waited for the session's stop and aboutToQuit has run. The services were made to live as long as
    // the process, and tearing them down after the application object would run them off their executor: write
    // what is queued and end here.
    wiring->flushBeforeExit();
    std::fflush(nullptr);
    std::_Exit(status);
}
