/*
 * Lays out a playback strip and keeps it in step with an AudioPlayer. The constructor builds the
 * row, then subscribes to five of the player's values; a change in one runs refresh(), which reads
 * the player afresh, sets the texts, enabled states and accessible names, and refits the row. The
 * buttons' paint closures read the player at paint time, which is why refresh() ends by calling
 * update() on both. Clicks go straight to the player, and their effect comes back through the
 * subscriptions.
 */
#include "App/History/Views/HistoryPlayerBar.hpp"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "App/Audio/AudioPlayer.hpp"
#include "App/History/Views/AudioProgressBar.hpp"
#include "App/History/Views/HistoryPlayerBarButton.hpp"
#include "App/History/Views/HistoryPlayerTimeLabel.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Views/Icons/SymbolImages.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Caption/DurationTextFormatter.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace {

// The time labels' face: the monospaced member of the CJK family.
QFont playerTimeFont() {
    // Theme::font() supplies the size; the families are then replaced, in order of preference.
    QFont font = Theme::font(11.5);
    font.setFamilies({QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("monospace")});
    return font;
}

void fillPlayerBarShape(QPainter& painter, const QRectF& rect, const QColor& color) {
    if (color.alpha() == 0) return;
    QPainterPath path;
    path.addRoundedRect(rect, 6, 6);
    painter.fillPath(path, color);
}

QLabel* playerTimeLabel(const char* title, Qt::Alignment alignment, QWidget* parent) {
    auto* label = new HistoryPlayerTimeLabel(qt(localized(title)), parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(playerTimeFont());
    // Only the starting width: fitToWidth() narrows it on a tight strip.
    label->setFixedWidth(58);
    label->setAlignment(alignment | Qt::AlignVCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::txTertiary());
    label->setPalette(palette);
    return label;
}

}  // namespace

HistoryPlayerBar::HistoryPlayerBar(AudioPlayer& audio, Executor& mainExecutor, QWidget* parent)
    : QWidget(parent), audio_(audio) {
    setFixedHeight(barHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 0, 20, 0);
    layout->setSpacing(12);

    play_ = new HistoryPlayerBarButton(
        QSize(32, 32),
        [this](QPainter& painter, const QRectF& rect, bool hover) {
            const bool loaded = audio_.isLoaded().get();
            fillPlayerBarShape(painter, rect, hover && loaded ? Theme::bgHover() : QColor(Qt::transparent));
            const QColor color = !loaded ? Theme::txQuat() : hover ? Theme::accentHi() : Theme::accent();
            // The 16-wide symbol is centred in the 32-wide button, which leaves 8 on each side.
            const double side = 16;
            SymbolImages::draw(painter, audio_.isPlaying().get() ? "pause.fill" : "play.fill",
                               QRectF(rect.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), color);
        },
        this);
    connect(play_, &QAbstractButton::clicked, this, [this] { audio_.togglePlay(); });
    layout->addWidget(play_);

    elapsed_ = playerTimeLabel("已播放", Qt::AlignLeading, this);
    layout->addWidget(elapsed_);
    progress_ = new AudioProgressBar(audio_, mainExecutor, this);
    Accessibility::name(progress_, qt(localized("播放进度")));
    // The stretch of 1 hands the progress bar the width its fixed-size neighbours leave over.
    layout->addWidget(progress_, 1);
    total_ = playerTimeLabel("总时长", Qt::AlignTrailing, this);
    layout->addWidget(total_);

    rate_ = new HistoryPlayerBarButton(
        QSize(38, 22),
        [this](QPainter& painter, const QRectF& rect, bool hover) {
            const float rate = audio_.rate().get();
            fillPlayerBarShape(painter, rect, rateBackground(rate, hover, audio_.isLoaded().get()));
            painter.setPen(rateForeground(rate, hover));
            painter.setFont(Theme::font(11.5, Theme::Weight::medium));
            painter.drawText(rect, Qt::AlignCenter, qt(audio_.rateLabel()));
        },
        this);
    connect(rate_, &QAbstractButton::clicked, this, [this] { audio_.cycleRate(); });
    layout->addWidget(rate_);

    // refresh() dereferences both buttons and both labels, so the subscriptions and the first call
    // come after the widgets are built.
    const auto changed = [this](const auto&) { refresh(); };
    subscriptions_.push_back(audio_.isPlaying().subscribe(mainExecutor, changed));
    subscriptions_.push_back(audio_.currentTime().subscribe(mainExecutor, changed));
    subscriptions_.push_back(audio_.duration().subscribe(mainExecutor, changed));
    subscriptions_.push_back(audio_.isLoaded().subscribe(mainExecutor, changed));
    subscriptions_.push_back(audio_.rate().subscribe(mainExecutor, changed));
    refresh();
}

// Members are destroyed before the QWidget base, so subscriptions_ is gone before the child
// widgets that refresh() uses are deleted.
HistoryPlayerBar::~HistoryPlayerBar() = default;

QColor HistoryPlayerBar::rateForeground(float rate, bool hovered) {
    if (rate > 1.0f) return Theme::accentHi();
    return hovered ? Theme::txPrimary() : Theme::txSecondary();
}

// A rate above 1.0 wins over the other two conditions: 1.5 keeps the soft accent with or without
// hover or a loaded file. At 1.0 or below only a hovered button with a file loaded is filled; the
// transparent result makes fillPlayerBarShape() return at once.
QColor HistoryPlayerBar::rateBackground(float rate, bool hovered, bool loaded) {
    if (rate > 1.0f) return Theme::accentSoft();
    if (hovered && loaded) return Theme::bgHover();
    return Qt::transparent;
}

QString HistoryPlayerBar::elapsedText() const { return elapsed_->text(); }
QString HistoryPlayerBar::totalText() const { return total_->text(); }

// An empty value takes the total back to the loaded file's length.
void HistoryPlayerBar::setLiveLength(std::optional<double> seconds) {
    if (seconds == liveLength_) return;
    liveLength_ = seconds;
    refresh();
}

void HistoryPlayerBar::refresh() {
    const bool loaded = audio_.isLoaded().get();
    play_->setEnabled(loaded);
    rate_->setEnabled(loaded);
    Accessibility::name(play_, qt(localized(audio_.isPlaying().get() ? "暂停" : "播放")));
    Accessibility::name(rate_, qt(localized("播放速度")) + QLatin1Char(' ') + qt(audio_.rateLabel()));
    elapsed_->setText(qt(DurationTextFormatter::compact(audio_.currentTime().get())));
    const double loadedLength = loaded ? audio_.duration().get() : 0;
    // A live length of 75 against a loaded 60 shows 75; once 80 is loaded, 80 is shown. With
    // neither, the total is the text for 0.
    total_->setText(qt(DurationTextFormatter::compact(liveLength_ ? std::max(*liveLength_, loadedLength) : loadedLength)));
    // Comes after setText(), because the narrow width is measured from the total's new text.
    fitToWidth();
    play_->update();
    rate_->update();
}

void HistoryPlayerBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitToWidth();
}

void HistoryPlayerBar::fitToWidth() {
    const bool roomy = width() >= roomyWidth;
    // The cast holds because the constructor installs a QHBoxLayout; another kind of layout there
    // needs a change here.
    auto* row = static_cast<QHBoxLayout*>(layout());
    const int margin = roomy ? 20 : 8;
    row->setContentsMargins(margin, 0, margin, 0);
    row->setSpacing(roomy ? 12 : 6);
    // The total is the longer of the two times: both take its width, so the bar does not move as the time runs.
    const int digits = elapsed_->fontMetrics().horizontalAdvance(total_->text()) + 2;
    // On a narrow strip a total 30 pixels wide gives both labels 32; one of 60 would ask for 62
    // and is held at 58.
    const int timeWidth = roomy ? 58 : std::min(58, digits);
    // Testing elapsed_ alone is enough, since both labels are given their widths together.
    if (elapsed_->width() != timeWidth || elapsed_->minimumWidth() != timeWidth) {
        elapsed_->setFixedWidth(timeWidth);
        total_->setFixedWidth(timeWidth);
    }
}

void HistoryPlayerBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRectF(0, 0, width(), 0.5), Theme::line());
}

}  // namespace lumenvale
