#pragma once
#include <QScrollArea>

#include "App/Settings/Views/DiagnosticsStorageSettingsSection.hpp"

namespace lumenvale {

class AppSettings;

// The diagnostics group of the settings window's advanced section: the newest run's rows, then the two diagnostics
// switches, in a scrolling column.
class DiagnosticsSettingsPane final : public QScrollArea {
public:
    DiagnosticsSettingsPane(AppSettings& settings, DiagnosticsStorageSettingsSection::Environment storage,
                            QWidget* parent = nullptr);

    // The pane with the application's own services.
    static DiagnosticsSettingsPane* makeShared();

    DiagnosticsStorageSettingsSection* storageSection() const { return storage_; }

    static constexpr int horizontalInset = 12;
    static constexpr int topInset = 12;
    static constexpr int bottomInset = 48;
    static constexpr int maximumContentWidth = 720;

private:
    DiagnosticsStorageSettingsSection* storage_;
};

}  // namespace lumenvale
