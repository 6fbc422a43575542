#pragma once
#include <QWidget>

#include "App/Preferences/SubtitleLayoutMode.hpp"

namespace lumenvale {

// A 34 px miniature of a subtitle layout: two areas split by a seam for lyrics, two sentence groups for bilingual
// comparison. Only the mode and the selection change it; the caption order does not.
class SubtitleLayoutModePreview final : public QWidget {
public:
    SubtitleLayoutModePreview(SubtitleLayoutMode mode, bool isSelected, QWidget* parent = nullptr);

    SubtitleLayoutMode mode() const { return mode_; }
    bool isSelected() const { return isSelected_; }
    void setSelected(bool selected);

    static constexpr int height = 34;
    static constexpr double cornerRadius = 6;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SubtitleLayoutMode mode_;
    bool isSelected_;
};

}  // namespace lumenvale
