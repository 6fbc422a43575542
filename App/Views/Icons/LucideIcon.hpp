#pragma once
#include <QColor>
#include <QWidget>

#include "App/Look/LucideIconKind.hpp"

namespace lumenvale {

class LucideIconImageCache;

// A line icon in a `size` × `size` square, in the foreground colour. Without its SVG it shows the
// "character.bubble" symbol at 0.82 of the size. Its images come from `cache`, by default the process's: the SVGs
// compiled into the program, read once and kept for the life of the process.
class LucideIcon final : public QWidget {
public:
    LucideIcon(LucideIconKind kind, double size, QWidget* parent = nullptr,
               LucideIconImageCache* cache = nullptr);

    void setColor(const QColor& color);
    LucideIconKind kind() const { return kind_; }

    // What a draw shows: the icon filling the square, or the fallback symbol at `glyphSide`.
    struct Content {
        bool fallback = false;
        double glyphSide = 0;
    };
    Content content() const;

    // Draws into any painter; the widget's paint event uses it, and so do the buttons that hold an icon.
    static void draw(QPainter& painter, LucideIconKind kind, const QRectF& square, const QColor& color,
                     LucideIconImageCache& cache);
    // The same with the process's icon images, which every window shares.
    static void draw(QPainter& painter, LucideIconKind kind, const QRectF& square, const QColor& color);
    static constexpr double fallbackScale = 0.82;
    static constexpr const char* fallbackSymbol = "character.bubble";

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LucideIconKind kind_;
    double size_;
    QColor color_;
    LucideIconImageCache& cache_;
};

}  // namespace lumenvale
