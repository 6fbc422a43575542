#pragma once

#include "App/Words/AlertSound.hpp"

namespace lumenvale {

// The process's alert sound: the sound theme's bell through PulseAudio, QApplication::beep() when the theme's file
// is missing or does not play. Made on first use, on the GUI thread, after the QApplication.
namespace QtAlertSound {
AlertSound& shared();
}  // namespace QtAlertSound

}  // namespace lumenvale
