/*
 * Builds, measures and paints one transcript row: an optional timestamp chip, the source text, an
 * optional second text below it, and an accent bar beside them. The static measurement lays the
 * texts out in a scratch document, so a row's height is known without a widget; the layout of a
 * real row repeats the same arithmetic on its own documents, and the two must stay in step. A
 * state change refills the source text and fades the highlight, but resizes the row only when the
 * caret comes or goes.
 */
#include "App/History/Views/HistoryTranscriptRowView.hpp"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVariantAnimation>
#include <cmath>

#include "App/History/Views/TimestampPlaybackChip.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Views/Look/Theme.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace {

constexpr double transcriptRowPrimaryFontSize = 18;
constexpr double transcriptRowPrimaryLineSpacing = 7;
// The caret is ordinary text at the end of the document, so it wraps like text and can add a line.
// That is why measuring a row has to know about it.
const QString transcriptRowCaret = QStringLiteral(" \u258F");

// Fills a document with plain text in one face and colour with extra space between lines; the coloured word and
// the caret are character formats over that text, so transcript text is never read as markup.
void fillTranscriptDocument(QTextDocument& document, const QString& text, const QFont& font, const QColor& color,
                            double lineSpacing, const std::optional<std::pair<int, int>>& focused, bool caret) {
    document.setDocumentMargin(0);
    document.setDefaultFont(font);
    // Replaces whatever the document held, which lets one document be filled again and again. The
    // formats below have to follow it.
    document.setPlainText(text);
    QTextCursor cursor(&document);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat block;
    block.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
    cursor.mergeBlockFormat(block);
    QTextCharFormat base;
    base.setForeground(color);
    cursor.mergeCharFormat(base);
    // The range is half-open, in QString positions: {3, 5} colours characters 3 and 4. In a text
    // of 5 characters {3, 6} ends too late, and the whole range is ignored rather than trimmed. It
    // comes after the base colour, which would otherwise paint over it.
    if (focused && focused->first >= 0 && focused->second > focused->first && focused->second <= text.size()) {
        QTextCursor word(&document);
        word.setPosition(focused->first);
        word.setPosition(focused->second, QTextCursor::KeepAnchor);
        QTextCharFormat accent;
        accent.setForeground(Theme::accentHi());
        word.mergeCharFormat(accent);
    }
    if (caret) {
        QTextCursor end(&document);
        end.movePosition(QTextCursor::End);
        QTextCharFormat accent;
        accent.setForeground(Theme::accent());
        end.insertText(transcriptRowCaret, accent);
    }
}

double transcriptDocumentHeight(QTextDocument& document, int width) {
    // Qt reads a text width of -1 as no wrapping at all, so a row narrower than its margins is
    // held at 1 instead. The height is rounded up, 43.2 to 44, so the last line is not cut.
    document.setTextWidth(std::max(width, 1));
    return std::ceil(document.size().height());
}

QTextEdit* makeTranscriptRowText(QWidget* parent) {
    auto* edit = new QTextEdit(parent);
    edit->setReadOnly(true);
    edit->setFrameShape(QFrame::NoFrame);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With no scroll bars, the box must be given the full height of its text; the row's layout
    // does that.
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A click selects in it; Tab passes it by, as the transcript walks its chips instead.
    edit->setFocusPolicy(Qt::ClickFocus);
    // The box has no background of its own, so the row's highlight, painted beneath it, shows
    // through.
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Highlight, Theme::selectedTextBackground());
    edit->setPalette(palette);
    edit->viewport()->setAutoFillBackground(false);
    return edit;
}

// The first words of a sentence, as a chip's name carries them: a screen reader's line stays short.
QString transcriptSentenceOpening(const QString& sentence) {
    constexpr qsizetype openingCharacters = 24;
    // Counted in code points, so a cut never splits a surrogate pair. A sentence of 24 is kept
    // whole; one of 25 becomes its first 24 and an ellipsis. Line breaks and runs of spaces become
    // single spaces first.
    const QList<uint> characters = sentence.simplified().toUcs4();
    if (characters.size() <= openingCharacters) return sentence.simplified();
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), openingCharacters) +
           QStringLiteral("…");
}

int transcriptRowTextX(const HistoryTranscriptRowView::Line& line) {
    // Without a chip there is no gutter, and the bar and text start at the row's left edge.
    return line.chipTime ? HistoryTranscriptRowView::gutterWidth + HistoryTranscriptRowView::gutterSpacing : 0;
}

}  // namespace

// Gives the full height of a row at this width. Colours and the focused word are left out because
// they do not change the height; the caret is passed on because it can. The scratch document is
// shared by both texts, so the first height is taken before the second text replaces it.
int HistoryTranscriptRowView::measure(const Line& line, bool caret, int width) {
    static QTextDocument* scratch = new QTextDocument;  // GUI thread only; lives as long as the process
    const int textWidth = width - transcriptRowTextX(line) - textLeadingPadding;
    fillTranscriptDocument(*scratch, line.primary, Theme::font(transcriptRowPrimaryFontSize), Theme::txPrimary(),
                           transcriptRowPrimaryLineSpacing, std::nullopt, caret);
    double stack = transcriptDocumentHeight(*scratch, textWidth);
    if (!line.secondary.isEmpty()) {
        fillTranscriptDocument(*scratch, line.secondary, Theme::font(line.secondaryFontSize), Theme::txSecondary(),
                               line.secondaryLineSpacing, std::nullopt, false);
        stack += line.textSpacing + transcriptDocumentHeight(*scratch, textWidth);
    }
    // A chip sits 2 below the padding, as in the row's layout, so a row with a chip is at least 24
    // high inside its padding: a text 20 high still gives 24.
    const double chip = line.chipTime ? 2 + 22 : 0;
    return static_cast<int>(std::max(stack, chip)) + 2 * verticalPadding;
}

HistoryTranscriptRowView::HistoryTranscriptRowView(Line line, State state, int width,
                                                   std::function<void(int)> playSentence, QWidget* parent)
    : QWidget(parent), spec_(std::move(line)), state_(state) {
    if (spec_.chipTime) {
        chip_ = new TimestampPlaybackChip(*spec_.chipTime, gutterWidth, this);
        chip_->setEnabled(state_.chipEnabled);
        // Every chip plays another sentence: its name says which, by its time and how the sentence starts.
        Accessibility::name(chip_, chip_->toolTip() + QLatin1Char(' ') + *spec_.chipTime + QStringLiteral("：") +
                                       transcriptSentenceOpening(spec_.primary));
        // The sentence index is copied into the handler, and without a play function a click does
        // nothing.
        QObject::connect(chip_, &QAbstractButton::clicked, this,
                         [index = spec_.sentenceIndex, play = std::move(playSentence)] {
                             if (play) play(index);
                         });
    }
    primary_ = makeTranscriptRowText(this);
    // The texts are what a reader reads; their names say which line is which.
    Accessibility::name(primary_, QString::fromStdString(localized("原文")));
    if (!spec_.secondary.isEmpty()) {
        secondary_ = makeTranscriptRowText(this);
        Accessibility::name(secondary_, QString::fromStdString(localized("译文")));
        fillTranscriptDocument(*secondary_->document(), spec_.secondary, Theme::font(spec_.secondaryFontSize),
                               Theme::txSecondary(), spec_.secondaryLineSpacing, std::nullopt, false);
    }
    // A row built while active starts fully highlighted. The state set below equals the one
    // already stored, so no fade starts when a row scrolls into view.
    highlight_ = state_.isActive ? 1 : 0;
    highlightAnimation_ = new QVariantAnimation(this);
    highlightAnimation_->setDuration(180);
    highlightAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(highlightAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        highlight_ = value.toDouble();
        update();
    });
    // That same equality means setting the state does no layout, so size and layout are done here
    // explicitly. Qt also holds back the resize event of a widget not yet shown.
    resize(width, measure(spec_, state_.caret, width));
    setState(state_);
    layoutRow();
}

void HistoryTranscriptRowView::setState(const State& state) {
    const bool wasActive = state_.isActive;
    const bool relayout = state.caret != state_.caret;
    state_ = state;
    // Only a source row before the active one is dimmed; the content view never marks other rows past.
    const bool dim = state_.isPast;
    fillTranscriptDocument(*primary_->document(), spec_.primary, Theme::font(transcriptRowPrimaryFontSize),
                           dim ? Theme::txSecondary() : Theme::txPrimary(), transcriptRowPrimaryLineSpacing,
                           state_.focusedRange, state_.caret);
    if (chip_ != nullptr) chip_->setEnabled(state_.chipEnabled);
    // The fade starts from the current strength, not from an end: a row deactivated at 0.4 runs
    // from 0.4 to 0 without a jump.
    if (wasActive != state_.isActive) {
        highlightAnimation_->stop();
        highlightAnimation_->setStartValue(highlight_);
        highlightAnimation_->setEndValue(state_.isActive ? 1.0 : 0.0);
        highlightAnimation_->start();
    }
    // The width stays the same here, so the resize event will not lay the row out and it must be
    // done by hand.
    if (relayout) {
        resize(width(), measure(spec_, state_.caret, width()));
        layoutRow();
    }
    update();
}

// Places the chip and texts for the current width without changing the row's own height, which has
// to come from the measurement. The documents must be filled by then, as each box's height is read
// from its text.
void HistoryTranscriptRowView::layoutRow() {
    const int textX = transcriptRowTextX(spec_);
    const int docX = textX + textLeadingPadding;
    const int textWidth = std::max(width() - docX, 1);
    if (chip_ != nullptr) chip_->move(gutterWidth - chip_->width(), verticalPadding + 2);
    int y = verticalPadding;
    const int primaryHeight = static_cast<int>(transcriptDocumentHeight(*primary_->document(), textWidth));
    primary_->setGeometry(docX, y, textWidth, primaryHeight);
    y += primaryHeight;
    if (secondary_ != nullptr) {
        // Dropping the fraction here agrees with the measurement: heights 44 and 30 with a spacing
        // of 6.5 make 80 there, and 44 + 6 + 30 = 80 here.
        y += static_cast<int>(spec_.textSpacing);
        const int secondaryHeight = static_cast<int>(transcriptDocumentHeight(*secondary_->document(), textWidth));
        secondary_->setGeometry(docX, y, textWidth, secondaryHeight);
    }
}

void HistoryTranscriptRowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only a new width can re-wrap the texts. A change of height alone moves nothing.
    if (event->size().width() != event->oldSize().width()) layoutRow();
}

void HistoryTranscriptRowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (highlight_ > 0) {
        QColor fill = Theme::accent();
        // The strength runs from 0 to 1 and the fill's opacity from 0 to 0.1, so halfway through a
        // fade it is 0.05.
        fill.setAlphaF(static_cast<float>(0.1 * highlight_));
        QPainterPath background;
        background.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(background, fill);
    }
    const int textX = transcriptRowTextX(spec_);
    const double stackHeight = height() - 2.0 * verticalPadding;
    QPainterPath bar;
    // The bar is 2 wide and spans both texts, shortened by the inset at each end: a stack of 60
    // with an inset of 4 gives a bar 52 high.
    bar.addRoundedRect(QRectF(textX, verticalPadding + spec_.barInset, 2, stackHeight - 2 * spec_.barInset), 1, 1);
    painter.fillPath(bar, Theme::accent());
}

}  // namespace lumenvale
