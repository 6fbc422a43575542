#pragma once
#include <QWidget>
#include <array>
#include <functional>

#include "App/Preferences/SubtitleLayoutMode.hpp"

class QLabel;

namespace lumenvale {

class SubtitleLayoutModeOption;
class WrappingText;

// The layout-mode picker of the subtitle settings: a header naming and explaining the chosen mode, and one card per
// mode side by side. A click on a card writes its mode at once (also the mode already chosen). refresh() shows the
// stored mode again, for a change made elsewhere.
class SubtitleLayoutModePicker final : public QWidget {
public:
    struct Selection {
        std::function<SubtitleLayoutMode()> get;
        std::function<void(SubtitleLayoutMode)> set;
    };

    explicit SubtitleLayoutModePicker(Selection selection, QWidget* parent = nullptr);

    void refresh();

    QLabel* titleLabel() const { return title_; }
    WrappingText* subtitleText() const { return subtitle_; }
    QString badgeText() const;
    QWidget* badge() const;
    // In the order of allSubtitleLayoutModes.
    const std::array<SubtitleLayoutModeOption*, 2>& options() const { return options_; }

    static constexpr int horizontalInset = 16;
    static constexpr int verticalInset = 13;
    static constexpr int spacing = 12;
    static constexpr int cardSpacing = 8;

private:
    class Badge;

    Selection selection_;
    QLabel* title_;
    WrappingText* subtitle_;
    Badge* badge_;
    std::array<SubtitleLayoutModeOption*, 2> options_{};
};

}  // namespace lumenvale
