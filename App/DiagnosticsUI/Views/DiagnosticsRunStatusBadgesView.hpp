/*
 * Keeps its own copy of one run's badges and derives size and drawing from it on demand, with no
 * cached geometry to refresh. The size constants are shared by the measuring helpers and the
 * painter, so changing one moves both together.
 */
#pragma once
#include <QColor>
#include <QWidget>

#include "App/DiagnosticsUI/DiagnosticsRunStatusBadges.hpp"

namespace lumenvale {

// Draws the badge rows of one run, each row right-aligned, 6 px between rows and between badges. Labels are drawn
// as plain text, whatever the report wrote.
class DiagnosticsRunStatusBadgesView final : public QWidget {
public:
    explicit DiagnosticsRunStatusBadgesView(DiagnosticsRunStatusBadges badges = {}, QWidget* parent = nullptr);

    void setBadges(DiagnosticsRunStatusBadges badges);
    // The reference is to the member itself, so after setBadges it shows the new badges.
    const DiagnosticsRunStatusBadges& badges() const { return badges_; }

    struct Colors {
        QColor symbol;
        QColor label;
        QColor fill;
        QColor border;
        friend bool operator==(const Colors&, const Colors&) = default;
    };
    // Static like symbolName, so a tone's look can be read and compared without a widget.
    static Colors colors(DiagnosticsRunStatusBadges::Tone tone);
    static const char* symbolName(DiagnosticsRunStatusBadges::Tone tone);

    QSize sizeHint() const override;
    // Equal to the size hint, so a layout that honours it won't squeeze the rows until badges are
    // cut.
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int badgeHeight = 24;
    static constexpr int spacing = 6;
    static constexpr double horizontalPadding = 7;
    static constexpr double symbolGap = 4;
    static constexpr double symbolSize = 10.5;
    static constexpr double labelSize = 11.5;
    static constexpr double cornerRadius = 6;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double badgeWidth(const DiagnosticsRunStatusBadges::Badge& badge) const;
    double rowWidth(const std::vector<DiagnosticsRunStatusBadges::Badge>& row) const;
    std::vector<const std::vector<DiagnosticsRunStatusBadges::Badge>*> shownRows() const;

    DiagnosticsRunStatusBadges badges_;
};

}  // namespace lumenvale
