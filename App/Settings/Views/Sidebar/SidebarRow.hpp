#pragma once
#include <QAbstractButton>
#include <QWidget>
#include <functional>

#include "App/Settings/SettingsSection.hpp"

namespace lumenvale {

class SettingsSectionGlyph;

// A section in the settings sidebar: tile, label and an empty stretch, all of which take the click. The pointer
// over the row or its 12 px side margins hovers it; clicks count only on the label. The selected row has white
// semibold text, an 8 % white fill and a faint border; a hovered one a 3.8 % fill; selection wins over hover.
class SidebarRow final : public QWidget {
public:
    SidebarRow(const SettingsSection& section, bool active, std::function<void()> action, QWidget* parent = nullptr);

    const SettingsSection& section() const { return section_; }
    void setActive(bool active);
    bool isActive() const { return active_; }
    bool isHovered() const { return hover_; }
    // The clickable label inside the margins.
    QAbstractButton* label() const;

    struct Look {
        double fillOpacity = 0;
        double borderOpacity = 0;
        bool semibold = false;
    };
    static Look look(bool active, bool hover);

    static constexpr int outerMargin = 12;
    static constexpr int innerHorizontalPadding = 12;
    static constexpr int innerVerticalPadding = 8;
    static constexpr int minimumLabelHeight = 40;
    static constexpr int spacing = 12;
    static constexpr double glyphSize = 26;
    static constexpr double textSize = 14.5;
    static constexpr double cornerRadius = 9;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    class Label;
    void takeTabWhenActive();

    SettingsSection section_;
    bool active_;
    bool hover_ = false;
    Label* label_;
};

}  // namespace lumenvale
