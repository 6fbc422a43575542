#pragma once
#include <QString>
#include <QWidget>
#include <optional>

namespace lumenvale {

class SettingsRowText;

// A settings row whose control sits right-aligned in a slot exactly `valueWidth` wide, so that consecutive rows with
// the same width line up their slots and the ends of their text columns. At least 50 px high.
class SControlRow final : public QWidget {
public:
    // The row takes `trailing`.
    SControlRow(const QString& label, const std::optional<QString>& sub, double valueWidth, QWidget* trailing,
                QWidget* parent = nullptr);

    SettingsRowText* text() const { return text_; }
    QWidget* slot() const { return slot_; }
    QWidget* trailing() const { return trailing_; }

    static constexpr int spacing = 16;

private:
    SettingsRowText* text_;
    QWidget* slot_;
    QWidget* trailing_;
};

}  // namespace lumenvale
