#pragma once
#include <QRectF>
#include <QString>
#include <cstdint>

#include "App/Settings/Usage/UsageBucket.hpp"

class QPainter;

namespace lumenvale {

// One bar of the usage chart as drawn in its cell, 200 tall: the value line, the 150-tall track with its fill, and
// the bucket's label, 9 apart. The whole cell is the bar's hit area; the row that holds it reports the pointer.
struct UsageBarCell {
    UsageBucket bucket;
    std::int64_t maxMinutes = 1;
    double barWidth = 5;
    bool showsValueLabel = false;
    bool isFocused = false;
    bool isPinned = false;

    // The fill's height in the track: minutes ÷ maxMinutes of 150, never below an 8-point stub.
    double fillHeight() const;
    double cornerRadius() const;
    // The value line's text: empty when the row prints none, "0" for an empty bucket.
    QString valueText() const;
    // "3月10日 · 12分 · 2 条"
    QString toolTip() const;
    // Where the track lies in a cell drawn in `cell` (the cell's bottom 200 points).
    QRectF trackRect(const QRectF& cell) const;
    void paint(QPainter& painter, const QRectF& cell) const;

    static constexpr double height = 200;
    static constexpr double lineHeight = 16;
    static constexpr double spacing = 9;
    static constexpr double trackHeight = 150;
    static constexpr double minimumFill = 8;
};

}  // namespace lumenvale
