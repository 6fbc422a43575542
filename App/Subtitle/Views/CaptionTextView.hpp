#pragma once
#include <QColor>
#include <QString>
#include <QWidget>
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

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    double layoutHeight(double width) const;
    void textGeometryChanged();

    std::vector<Run> runs_;
    double lineSpacing_ = 0;
    bool singleLine_ = false;
    // The last height asked for and its width. A scroll area's layout asks every row of the list for its height at
    // each layout request, past the layout's own caches; laying the text out each time cost each update in
    // proportion to the rows of the session.
    mutable int heightWidth_ = -1;
    mutable int height_ = 0;
};

}  // namespace lumenvale
