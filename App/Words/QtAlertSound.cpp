#include "App/Words/QtAlertSound.hpp"

#include <QApplication>

#include "App/Desktop/QtMainExecutor.hpp"
#include "App/Words/ThemeAlertSound.hpp"
#include "Core/Runtime/Executors/ThreadPool.hpp"
#include "Platform/Audio/PulseAudioOutput.hpp"

namespace lumenvale {

AlertSound& QtAlertSound::shared() {
    // Never destroyed: work on the pool may still hop back to it while the process ends.
    static auto* sound = new ThemeAlertSound({
        .mainExecutor = QtMainExecutor::shared(),
        .worker = ThreadPool::shared(),
        .makeOutput = PulseAudioOutput::factory(),
        .soundFile = ThemeAlertSound::themeBellFile(),
        .fallback = [] { QApplication::beep(); },
    });
    return *sound;
}

}  // namespace lumenvale
