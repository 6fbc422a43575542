#pragma once
#include <QWidget>
#include <string_view>

#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Events/Subscription.hpp"

namespace lumenvale {

class AppSettings;
class SGroup;
class SRow;
class SwitchToggle;

// The recording section of the settings window: whether a captioning session records its audio, and whether the
// recording stays lossless WAV or is compressed when the session stops. Short enough to need no scrolling.
class RecordingPane final : public QWidget {
public:
    RecordingPane(AppSettings& settings, Executor& mainExecutor, QWidget* parent = nullptr);
    ~RecordingPane() override;

    // Shows the store's values; the store announces a change before it stores it, so this runs queued after it.
    void refresh();

    SGroup* group() const { return group_; }
    SRow* recordRow() const { return recordRow_; }
    SRow* losslessRow() const { return losslessRow_; }
    SwitchToggle* recordToggle() const { return recordToggle_; }
    SwitchToggle* losslessToggle() const { return losslessToggle_; }

    // The lossless row's explanation (untranslated) for the switch's value.
    static std::string_view losslessDescription(bool lossless);

    static constexpr int horizontalPadding = 24;
    static constexpr int topPadding = 22;
    static constexpr int bottomPadding = 28;

private:
    AppSettings& settings_;
    SGroup* group_ = nullptr;
    SRow* recordRow_ = nullptr;
    SRow* losslessRow_ = nullptr;
    SwitchToggle* recordToggle_ = nullptr;
    SwitchToggle* losslessToggle_ = nullptr;
    Subscription storeWillChange_;
};

}  // namespace lumenvale
