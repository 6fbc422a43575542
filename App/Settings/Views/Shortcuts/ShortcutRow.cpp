/*
 * Shows one shortcut and records a new key for it, with the recording state held by the pane and
 * not by the row. A tap asks the pane to change its recordingRowId; the pane passes the new id to
 * its rows, and the row it names installs a key-down monitor while the others drop theirs. The
 * next usable key is stored in the settings and the pane's id is cleared, so recording ends by the
 * same path it began. The cap, the spoken name and the colours are derived afresh in refresh,
 * which must therefore run after a change of the pane's id, the settings or the hover state.
 */
#include "App/Settings/Views/Shortcuts/ShortcutRow.hpp"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "App/Input/KeyNames.hpp"
#include "App/Input/QtShortcutKeyEvent.hpp"
#include "App/Input/ShortcutModifierFlags.hpp"
#include "App/Preferences/AppSettings.hpp"
#include "App/Settings/Views/Shortcuts/KeyCapView.hpp"
#include "App/Settings/Views/Shortcuts/ShortcutsPane.hpp"
#include "App/Views/Icons/LucideIcon.hpp"
#include "App/Views/Icons/SymbolIconView.hpp"
#include "App/Views/Look/Theme.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace shortcutRowDetail {

// The modifier caps in their fixed order, named as a Linux keyboard labels them: Super stands where the control
// key was, Alt for option, Ctrl for command.
struct ModifierCap {
    std::uint64_t bit;
    // UTF-8, as the shift sign is not ASCII; the constructor converts it with fromUtf8.
    const char* text;
};
constexpr ModifierCap modifierCaps[] = {
    {ShortcutModifierFlags::control, "Super"},
    {ShortcutModifierFlags::option, "Alt"},
    {ShortcutModifierFlags::shift, "⇧"},
    {ShortcutModifierFlags::command, "Ctrl"},
};

QColor labelColor(bool bright) { return bright ? QColor(255, 255, 255) : Theme::txPrimary(); }

}  // namespace shortcutRowDetail

ShortcutRow::ShortcutRow(const ShortcutFixedPart& part, Look look, ShortcutsPane& pane, QWidget* parent)
    : QWidget(parent), part_(part), rowId_(part.rowId), pane_(pane) {
    setAttribute(Qt::WA_Hover);
    setMinimumHeight(minimumHeight);
    setCursor(Qt::ArrowCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    layout->setSpacing(spacing);

    auto* iconFrame = new QWidget(this);
    iconFrame->setFixedSize(iconSide, iconSide);
    // A Lucide icon wins over a symbol name. With neither, icon_ stays null and the empty frame
    // still holds the label at the same indent.
    if (look.lucideIcon) {
        auto* lucide = new LucideIcon(*look.lucideIcon, 15, iconFrame);
        lucide->move((iconSide - lucide->width()) / 2, (iconSide - lucide->height()) / 2);
        icon_ = lucide;
    } else if (look.icon) {
        auto* symbol = new SymbolIconView(*look.icon, iconSide, 14, iconFrame);
        symbol->setColor(Theme::txSecondary());
        icon_ = symbol;
    }
    layout->addWidget(iconFrame);

    label_ = new QLabel(look.label, this);
    QFont labelFont = label_->font();
    labelFont.setPointSizeF(labelSize);
    labelFont.setWeight(QFont::Normal);
    label_->setFont(labelFont);
    layout->addWidget(label_);
    layout->addStretch(1);

    auto* keys = new QHBoxLayout;
    keys->setSpacing(keySpacing);
    if (hasModifiers()) {
        auto* modifiers = new QHBoxLayout;
        modifiers->setSpacing(modifierSpacing);
        for (const auto& cap : shortcutRowDetail::modifierCaps) {
            // Only modifiers in the fixed part get a cap: shift and option together give "Alt"
            // then "⇧", in the order of the table.
            if ((part_.lockedModifiers & cap.bit) == 0) continue;
            auto* view = new KeyCapView(QString::fromUtf8(cap.text), false, true, this);
            modifiers->addWidget(view);
            modifierCaps_.push_back(view);
        }
        keys->addLayout(modifiers);
        plus_ = new QLabel(QStringLiteral("+"), this);
        QFont plusFont = plus_->font();
        plusFont.setPointSizeF(13);
        plusFont.setBold(true);
        plus_->setFont(plusFont);
        plus_->setContentsMargins(2, 0, 2, 0);
        QPalette plusPalette = plus_->palette();
        plusPalette.setColor(QPalette::WindowText, Theme::txTertiary());
        plus_->setPalette(plusPalette);
        keys->addWidget(plus_);
    }
    keyCap_ = new KeyCapView(keyCapText(), false, part_.lockedKeyCode.has_value(), this);
    keys->addWidget(keyCap_);
    layout->addLayout(keys);
    setFocusPolicy(Qt::TabFocus);
    // Comes last, as refresh uses the label and the key cap made above.
    refresh();
}

// The monitor's callback holds a pointer to this row, so it must be removed before the row is
// gone. When the pane itself is destroyed it clears the recording first, and this call then finds
// no token and leaves the pane alone.
ShortcutRow::~ShortcutRow() { stopRecording(); }

// While nothing records the pane's id is empty, which compares unequal to any row id.
bool ShortcutRow::isRecording() const { return pane_.recordingRowId() == rowId_; }

bool ShortcutRow::hasModifiers() const { return (part_.lockedModifiers & ShortcutModifierFlags::shortcutMask) != 0; }

void ShortcutRow::tap() {
    if (part_.lockedKeyCode) return;
    // A second tap on the recording row cancels it, and a tap on another row moves the recording
    // there. Nothing is changed in the row here; that happens when the pane calls
    // recordingRowIdChanged.
    pane_.setRecordingRowId(isRecording() ? std::nullopt : std::optional<std::string>(rowId_));
}

void ShortcutRow::recordingRowIdChanged(const std::optional<std::string>& recordingRowId) {
    if (recordingRowId != rowId_) {
        stopRecording();
    } else if (part_.lockedKeyCode) {
        // This nested call announces the empty id to the rows, this one included, and they refresh
        // then; the pane's outer loop sees that its id has changed and stops.
        pane_.setRecordingRowId(std::nullopt);
        return;
    } else {
        // startRecording overwrites the token, and without its token an earlier monitor could no
        // longer be removed.
        stopRecording();
        auto& modifiers = pane_.settings().*part_.modifiers;
        if (modifiers.get() != part_.lockedModifiers) modifiers = part_.lockedModifiers;
        startRecording();
    }
    refresh();
}

void ShortcutRow::startRecording() {
    eventMonitor_ = pane_.eventHook().addKeyDownMonitor([this](const QKeyEvent& event) { keyDown(event); });
}

void ShortcutRow::stopRecording() {
    // Without a token there is no monitor to remove, so repeated calls do nothing.
    if (!eventMonitor_) return;
    pane_.eventHook().removeKeyDownMonitor(*eventMonitor_);
    eventMonitor_.reset();
}

void ShortcutRow::keyDown(const QKeyEvent& event) {
    const std::uint16_t keyCode = QtShortcutKeyEvent::fromQt(event).keyCode;
    // A key this keyboard has but the stored codes cannot name is swallowed; the row waits for another.
    if (keyCode == AppSettings::noKeyCode) return;
    // Escape ends the recording and leaves the stored shortcut as it was, so it can never be
    // recorded as a key itself.
    if (keyCode != escapeKeyCode) {
        AppSettings& settings = pane_.settings();
        auto& modifiers = settings.*part_.modifiers;
        if (modifiers.get() != part_.lockedModifiers) modifiers = part_.lockedModifiers;
        settings.*part_.keyCode = keyCode;
    }
    // Must follow the store: it makes the rows refresh, and this one then reads the new key for
    // its cap. It also removes the monitor that is calling here, by way of recordingRowIdChanged
    // and stopRecording.
    pane_.setRecordingRowId(std::nullopt);
}

void ShortcutRow::imposeFixedParts() { part_.impose(pane_.settings()); }

QString ShortcutRow::keyCapText() const {
    if (isRecording()) return QStringLiteral("...");
    // A locked key wins over the stored one, so the cap shows the fixed key even before
    // imposeFixedParts has written it back.
    const std::uint16_t code = part_.lockedKeyCode.value_or((pane_.settings().*part_.keyCode).get());
    const std::optional<std::string> name = KeyNames::humanReadableKeyName(code, pane_.keyboardLayout());
    if (!name) return QStringLiteral("?");
    return QString::fromStdString(*name).toUpper();
}

// "开始录音：Super+Alt+S", or what the row waits for while it records.
QString ShortcutRow::spokenName() const {
    if (isRecording()) return label_->text() + QStringLiteral("：") + QString::fromStdString(localized("按下新的按键"));
    QStringList keys;
    // Said as the keys are named, not as the symbols the caps show.
    const auto spoken = [](const QString& cap) {
        // The caps "Alt", "⇧" and "K" are read out as "Alt+Shift+K".
        if (cap == QStringLiteral("⇧")) return QStringLiteral("Shift");
        if (cap == QStringLiteral("␣")) return QString::fromStdString(localized("空格"));
        return cap;
    };
    for (const KeyCapView* cap : modifierCaps_) keys << spoken(cap->text());
    keys << spoken(keyCapText());
    QString name = label_->text() + QStringLiteral("：") + keys.join(QLatin1Char('+'));
    if (part_.lockedKeyCode) name += QStringLiteral("，") + QString::fromStdString(localized("不可更改"));
    return name;
}

std::optional<QString> ShortcutRow::accessibleName() const { return spokenName(); }

void ShortcutRow::refresh() {
    const bool recording = isRecording();
    keyCap_->setCap(keyCapText(), recording, !recording && part_.lockedKeyCode.has_value());
    // The keys or the recording changed: a reader on the row hears its new name.
    if (const QString spoken = spokenName(); spoken != spoken_) {
        // spoken_ is empty only until the first refresh, made by the constructor, so the initial
        // name is kept without being announced as a change.
        const bool told = !spoken_.isEmpty();
        spoken_ = spoken;
        if (told) Accessibility::nameChanged(this);
    }
    QPalette labelPalette = label_->palette();
    labelPalette.setColor(QPalette::WindowText, shortcutRowDetail::labelColor(recording || hover_));
    label_->setPalette(labelPalette);
    const QColor iconColor = hover_ ? Theme::txPrimary() : Theme::txSecondary();
    // At most one of the two casts succeeds; for a row without an icon both give null and no
    // colour is set.
    if (auto* lucide = dynamic_cast<LucideIcon*>(icon_)) lucide->setColor(iconColor);
    if (auto* symbol = dynamic_cast<SymbolIconView*>(icon_)) symbol->setColor(iconColor);
    update();
}

void ShortcutRow::paintEvent(QPaintEvent*) {
    // Recording outranks hover, and an idle row paints no background at all.
    const double opacity = isRecording() ? 0.06 : hover_ ? 0.04 : 0;
    if (opacity == 0) return;
    QPainter painter(this);
    QColor fill(255, 255, 255);
    fill.setAlphaF(static_cast<float>(opacity));
    painter.fillRect(rect(), fill);
}

// The whole row is the hit area: the press is taken so the release comes here.
void ShortcutRow::mousePressEvent(QMouseEvent* event) { event->setAccepted(event->button() == Qt::LeftButton); }

void ShortcutRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return event->ignore();
    event->accept();
    // A press dragged off the row before the button is let go does nothing.
    if (rect().contains(event->position().toPoint())) tap();
}

void ShortcutRow::enterEvent(QEnterEvent* event) {
    hover_ = true;
    refresh();
    QWidget::enterEvent(event);
}

void ShortcutRow::leaveEvent(QEvent* event) {
    hover_ = false;
    refresh();
    QWidget::leaveEvent(event);
}

}  // namespace lumenvale
