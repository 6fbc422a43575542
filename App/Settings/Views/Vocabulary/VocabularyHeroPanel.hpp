#pragma once
#include <QString>
#include <QWidget>
#include <array>

#include "App/Views/Accessibility/Accessibility.hpp"

namespace lumenvale {

// The vocabulary pane's hero: three count tiles and the mastery tile with its progress bar. Tab reaches it, and a
// screen reader reads its tiles as texts, each with its title and figure.
class VocabularyHeroPanel final : public QWidget, public AccessibleControl {
public:
    struct Content {
        std::array<QString, 3> titles;
        std::array<long long, 3> counts{};
        QString masteryTitle;
        QString countLine;
        QString percentText;
        double fraction = 0;
    };

    explicit VocabularyHeroPanel(QWidget* parent = nullptr);

    void setContent(Content content);
    const Content& content() const { return content_; }
    // The filled part of the bar in this layout (zero when none is drawn).
    QRectF progressFillRect() const;
    // The count tiles, then the mastery tile.
    QRectF tileRect(int index) const;

    QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }
    int accessibleItemCount() const override { return 4; }
    Item accessibleItem(int index) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double tileHeight() const;
    double progressTileHeight() const;
    QRectF progressTileRect() const;
    QRectF progressTrackRect() const;

    Content content_;
};

}  // namespace lumenvale
