#pragma once
#include <QString>
#include <QWidget>

namespace lumenvale {

class SettingsRowText;

// A settings row on two levels: the title and its explanation, then the content across the full width under them.
// At least 50 px high.
class DiagnosticsStackedRow final : public QWidget {
public:
    // The row takes `content`.
    DiagnosticsStackedRow(const QString& label, const QString& sub, QWidget* content, QWidget* parent = nullptr);

    SettingsRowText* text() const { return text_; }
    QWidget* content() const { return content_; }

    static constexpr int spacing = 10;

private:
    SettingsRowText* text_;
    QWidget* content_;
};

}  // namespace lumenvale
