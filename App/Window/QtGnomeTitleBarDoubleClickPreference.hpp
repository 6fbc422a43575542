#pragma once
#include <QObject>
#include <optional>
#include <string>

#include "App/Window/TitleBarDoubleClickPreference.hpp"

class QProcess;

namespace lumenvale {

// GNOME's "action-double-click-titlebar". Read by `gsettings` in the background at creation and again after every
// answer, so a double click never waits for a child process and a change reaches the next double click.
class QtGnomeTitleBarDoubleClickPreference final : public QObject, public TitleBarDoubleClickPreference {
    Q_OBJECT

public:
    explicit QtGnomeTitleBarDoubleClickPreference(QObject* parent = nullptr);
    std::optional<std::string> actionOnDoubleClick() const override;

    // "'minimize'" → "Minimize", "'none'" → "None", another value unquoted; empty output → none.
    static std::optional<std::string> fromGsettingsOutput(const std::string& output);

private:
    void refresh() const;

    mutable QProcess* process_ = nullptr;
    std::optional<std::string> value_;
};

}  // namespace lumenvale
