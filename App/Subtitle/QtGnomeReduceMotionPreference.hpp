#pragma once
#include <QObject>
#include <optional>
#include <string>

#include "App/Subtitle/ReduceMotionPreference.hpp"

class QProcess;

namespace lumenvale {

// GNOME's "enable-animations" setting, read once in the background when created; until the answer arrives, and on
// desktops without the setting, motion is not reduced.
class QtGnomeReduceMotionPreference final : public QObject, public ReduceMotionPreference {
public:
    explicit QtGnomeReduceMotionPreference(QObject* parent = nullptr);

    bool reduceMotion() const override { return reduceMotion_; }

    // "false" from gsettings turns motion down; anything else leaves it.
    static bool reducesMotion(const std::string& gsettingsOutput);

private:
    QProcess* process_ = nullptr;
    bool reduceMotion_ = false;
};

}  // namespace lumenvale
