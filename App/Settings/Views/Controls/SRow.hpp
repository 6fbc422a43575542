#pragma once
#include <QString>
#include <QWidget>
#include <optional>
#include <string_view>

class QAbstractButton;
class QLabel;

namespace lumenvale {

class SettingsRowText;
class DesktopOpener;

// A settings row: the title (with an optional green check mark) and its explanation on the left, the control at the
// right edge, optionally after a help button that opens the online help in the browser. At least 50 px high; a long
// explanation wraps and the row grows.
class SRow final : public QWidget {
public:
    // The row takes `trailing` (it may be null for a row without a control). The help button opens its page through
    // `opener`.
    SRow(const QString& label, const std::optional<QString>& sub, bool hasCheck, bool hasHelp, QWidget* trailing,
         DesktopOpener& opener, QWidget* parent = nullptr);
    // A row without a help button.
    SRow(const QString& label, const std::optional<QString>& sub, bool hasCheck, QWidget* trailing,
         QWidget* parent = nullptr);

    SettingsRowText* text() const { return text_; }
    // Null when the row has none.
    QWidget* checkMark() const { return checkMark_; }
    QAbstractButton* helpButton() const { return helpButton_; }
    QWidget* trailing() const { return trailing_; }

    // Every row's help button opens this page.
    static constexpr std::string_view helpAddress = "https://lumenvale.app/help/";

    static constexpr int spacing = 12;
    static constexpr int clusterSpacing = 8;
    static constexpr int horizontalPadding = 16;
    static constexpr int verticalPadding = 13;
    static constexpr int minimumHeight = 50;

private:
    // A help button when `helpOpener` is given.
    SRow(const QString& label, const std::optional<QString>& sub, bool hasCheck, DesktopOpener* helpOpener,
         QWidget* trailing, QWidget* parent);

    SettingsRowText* text_ = nullptr;
    QWidget* checkMark_ = nullptr;
    QAbstractButton* helpButton_ = nullptr;
    QWidget* trailing_ = nullptr;
};

}  // namespace lumenvale
