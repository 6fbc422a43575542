#pragma once
#include <QFontMetrics>
#include <QLabel>
#include <QStringList>
#include <QTextLayout>

namespace lumenvale::testing {

// The lines a word-wrapped label breaks its text into at its present width, as a person reads them.
inline QStringList shownLines(const QLabel& label) {
    const QString text = label.text();
    QTextLayout layout(text, label.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label.contentsRect().width());
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

// How many lines of text the label's height holds.
inline int linesTall(const QLabel& label) {
    return label.contentsRect().height() / QFontMetrics(label.font()).lineSpacing();
}

}  // namespace lumenvale::testing
