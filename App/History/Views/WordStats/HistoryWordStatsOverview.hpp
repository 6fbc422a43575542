#pragma once
#include <QSize>
#include <QWidget>
#include <optional>
#include <string>

#include "App/History/WordStats/HistoryWordStats.hpp"
#include "App/History/WordStats/HistoryWordStatsPanelModel.hpp"

namespace lumenvale {

// The five tiles at the top of the statistics view.
class HistoryWordStatsOverview final : public QWidget {
public:
    explicit HistoryWordStatsOverview(QWidget* parent = nullptr);

    struct Tile {
        std::string title;
        std::string value;
        std::optional<std::string> caption;
    };
    struct Content {
        Tile tokens, unique, rate, sentences;
        std::string hitTitle;
        int hitCount = 0;
        int totalCount = 0;
    };
    static Content content(const HistoryWordStats& stats, const HistoryWordStatsPanelModel& model);
    void setContent(Content content);
    const Content& currentContent() const { return content_; }

    // The height of a metric tile with or without a caption.
    static double tileHeight(const Tile& tile) { return tile.caption ? 66 : 58; }
    // The fill's width for a bar of `width`: none at 0, never below 5 above it.
    static double barFillWidth(double width, double ratio);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double progressTileHeight() const;
    Content content_;
};

}  // namespace lumenvale
