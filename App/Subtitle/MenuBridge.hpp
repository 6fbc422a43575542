#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Desktop/Clipboard.hpp"
#include "App/Preferences/AppSettings.hpp"
#include "App/Window/LumenvaleWindowPresenter.hpp"
#include "Core/Caption/CaptionSegment.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Executors/SequenceChecker.hpp"

namespace lumenvale {

// The one target of the caption and window commands that menu items, shortcuts and toolbar buttons run: the three
// copies, clearing, swapping the order, the layout, keep-on-top, the compact toolbar and the history and settings
// windows. It keeps no state: each command reads the settings and the session as they are. A command that reports
// success posts "showHudToast" with its symbol, synchronously. GUI thread only.
class MenuBridge {
public:
    struct Environment {
        AppSettings& settings;
        Clipboard& clipboard;
        NotificationCenter& notifications;
        LumenvaleWindowPresenter& presenter;
        // The captions on screen now, oldest first (the session store's visible segments).
        std::function<std::vector<CaptionSegment>()> visibleSegments;
        // Clears the captions on screen (the session store's clearLive).
        std::function<void()> clearLive;
        // The title of the application's key window; none when no window of it is key.
        std::function<std::optional<std::string>()> keyWindowTitle;
    };

    explicit MenuBridge(Environment environment);

    // The process's bridge; createShared must have run first (start-up makes it with the application delegate).
    static MenuBridge& shared();
    static MenuBridge& createShared(Environment environment);

    void toggleKeepOnTop();
    void toggleCompactToolbar();
    // Both step the layout mode, translation counting as on with the on-device back end.
    void cycleSubtitleLayoutMode();
    void toggleSubtitleLyricsLayout();
    void toggleCaptionOrder();
    void copyAllSubtitles();
    void copyBilingualSubtitles();
    // The menu's bilingual copy: only while the subtitle window is key, and "空" in place of an empty text.
    void copyFormattedBilingualSubtitles();
    void copyTranslation();
    void clearSubtitles();
    void openSettings();
    void openHistory();
    void toggleSettings();
    void toggleHistory();

private:
    void copy(const std::string& text, std::string_view icon);
    void toast(std::string_view icon);

    Environment environment_;
    SequenceChecker sequence_;
};

}  // namespace lumenvale
