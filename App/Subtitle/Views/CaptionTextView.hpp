#pragma once
#include <QColor>
#include <QString>
#include <QWidget>
#include <array>
#include <utility>
#include <vector>

namespace lumenvale {

// A caption text drawn with QTextLayout: colour runs, extra space between wrapped lines, and either wrapping onto
// as many lines as it needs or one line cut with an ellipsis. Its height follows its width.
class CaptionTextView : public QWidget {
public:
    struct Run {
        QString text;
        QColor color;
        friend bool operator==(const Run&, const Run&) = default;
    };

    explicit CaptionTextView(QWidget* parent = nullptr);

    void setRuns(std::vector<Run> runs);
    const std::vector<Run>& runs() const { return runs_; }
    QString plainText() const;
    void setLineSpacing(double spacing);
    void setSingleLine(bool singleLine);
    void setTextFont(const QFont& font);
    // At most this tall, its newest lines kept and the first ones left out (at least one line shows); 0: all of it.
    void setTailHeight(double height);

    // Where each line lies at the present width, top and bottom, in the view's own coordinates.
    std::vector<std::pair<double, double>> lineBands() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    double layoutHeight(double width) const;
    // Each wrapped line's top and bottom at `width`, the first line at 0.
    std::vector<std::pair<double, double>> bandsAt(double width) const;
    // The first of `bands` the tail height keeps.
    std::size_t firstKept(const std::vector<std::pair<double, double>>& bands) const;
    void textGeometryChanged();

    std::vector<Run> runs_;
    double lineSpacing_ = 0;
    bool singleLine_ = false;
    double tailHeight_ = 0;
    // The heights last asked for, by width (the layouts ask at more than one). A scroll area's layout asks every row
    // of the list for its height at each layout request, past the layouts' own caches; laying the text out each time
    // cost each update in proportion to the rows of the session.
    struct KnownHeight {
        int width = -1;
        int height = 0;
    };
    mutable std::array<KnownHeight, 4> knownHeights_;
    mutable std::size_t nextKnownHeight_ = 0;
};

}  // namespace lumenvale
