#pragma once
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;

namespace lumenvale {

class WrappingText;

// The text column of a settings row: the title line (the title, then whatever `titleAccessory` is, 6 px after it)
// and, under it, the explanation that wraps.
class SettingsRowText final : public QWidget {
public:
    SettingsRowText(const QString& label, const std::optional<QString>& sub, QWidget* titleAccessory,
                    QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    // Null for a one-line row.
    WrappingText* subText() const { return sub_; }

    static constexpr double titleSize = 13.5;
    static constexpr double subSize = 12;
    static constexpr int titleSpacing = 6;
    static constexpr int lineGap = 3;
    static constexpr double subExtraLineSpacing = 2;

private:
    QLabel* title_;
    WrappingText* sub_ = nullptr;
};

}  // namespace lumenvale
