/*
 * Lays out the translation settings as one group: source language, target menu, sample sentence,
 * test row and result. State lives in the model and the settings; the pane sends the picked target
 * or a test run to the model and redraws when a change is reported. Model and target changes go
 * through scheduleRefresh(), which folds bursts into one refresh() on the main executor, while a
 * change of installed targets only marks the menu entries anew.
 */
#include "App/Settings/Views/Translate/TranslatePane.hpp"

#include <QAbstractItemView>
#include <QComboBox>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "App/Preferences/AppSettings.hpp"
#include "App/Settings/Views/Controls/RowDivider.hpp"
#include "App/Settings/Views/Controls/SControlRow.hpp"
#include "App/Settings/Views/Controls/SGroup.hpp"
#include "App/Settings/Views/Controls/SRow.hpp"
#include "App/Settings/Views/Controls/SettingsMenuControl.hpp"
#include "App/Settings/Views/Controls/SettingsPaneColumn.hpp"
#include "App/Settings/Views/Controls/SettingsRowSlot.hpp"
#include "App/Settings/Views/Translate/TranslationRowValue.hpp"
#include "App/Settings/Views/Translate/TranslationStaticValue.hpp"
#include "App/Translation/TranslationTargetDisplayName.hpp"
#include "App/Views/Accessibility/AccessibilityMenu.hpp"
#include "App/Views/Controls/PushButton.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/Events/PostIfAlive.hpp"
#include "Core/Translation/TranslationSupport.hpp"

namespace lumenvale {
namespace translate_pane {

QString text(std::string_view key) { return qt(localized(key)); }

}  // namespace translate_pane

TranslatePane::TranslatePane(TranslatePaneModel::Environment model, QWidget* parent)
    : QScrollArea(parent), model_(std::move(model)) {
    using translate_pane::text;
    QVBoxLayout* column = SettingsPaneColumn::install(*this);

    sourceValue_ = new TranslationStaticValue(qt(model_.sourceLanguage()));

    targetMenu_ = new QComboBox;
    // Drawn as list entries, which take each entry's own colour: the menu look of the platform style gives every
    // entry the list's one colour, so an entry without its pair would look pickable.
    targetMenu_->setItemDelegate(new QStyledItemDelegate(targetMenu_));
    // Entries follow the order of targetLanguages(), which markUnselectableTargets() relies on to
    // match rows to languages. The id goes along as item data, for selectTarget() on a pick and
    // for the lookup in refresh().
    for (const TranslationTargetLanguage& language : TranslationSupport::targetLanguages()) {
        targetMenu_->addItem(qt(translationTargetDisplayName(language)), qt(language.id));
    }
    markUnselectableTargets();
    // An uninstalled target is reached and heard with its "未安装", not skipped unsaid.
    Accessibility::readEveryItem(*targetMenu_);
    connect(targetMenu_, &QComboBox::activated, targetMenu_, [this](int index) {
        if (index >= 0) model_.selectTarget(targetMenu_->itemData(index).toString().toStdString());
        // The menu shows the stored target until the session has stored the choice.
        scheduleRefresh();
    });

    QWidget* targetControl = settingsMenuControl(targetMenu_, targetMenuWidth);
    // After the menu's own sheet: a sheet set on the menu later keeps the list's rows where the unpadded ones lay,
    // each covering the top of the next.
    targetMenu_->view()->setStyleSheet(QStringLiteral("QAbstractItemView::item { padding: 4px 8px; }"));

    sampleValue_ = new TranslationRowValue(qt(std::string(TranslatePaneModel::sampleText)), false, valueWidth);
    // Left empty here; the refresh() at the end of the constructor puts the first test row into
    // it.
    testSlot_ = new SettingsRowSlot;
    resultValue_ = new TranslationRowValue(QString(), true, valueWidth);

    column->addWidget(
        new SGroup(QString(), {
                                  new SRow(text("源语言"), std::nullopt, false, sourceValue_),
                                  new RowDivider,
                                  new SRow(text("目标语言"), std::nullopt, false, targetControl),
                                  new RowDivider,
                                  new SControlRow(text("测试句子"), std::nullopt, valueWidth, sampleValue_),
                                  new RowDivider,
                                  testSlot_,
                                  new RowDivider,
                                  new SControlRow(text("测试结果"), std::nullopt, valueWidth, resultValue_),
                              }));
    column->addStretch(1);

    Executor& main = model_.environment().mainExecutor;
    subscriptions_.push_back(model_.changed().connect(main, [this] { scheduleRefresh(); }));
    subscriptions_.push_back(model_.environment().settings.translationTargetLanguage.publisher().subscribe(
        main, [this](const std::string&) { scheduleRefresh(); }));
    subscriptions_.push_back(model_.environment().settings.installedTranslationTargets.subscribe(
        main, [this](const std::optional<std::vector<std::string>>&) { markUnselectableTargets(); }));
    refresh();
}

TranslatePane::~TranslatePane() {
    // The token goes first, so that a refresh already posted finds the pane gone; then the
    // subscriptions, while the members their callbacks use still exist.
    liveness_.invalidate();
    subscriptions_.clear();
}

void TranslatePane::scheduleRefresh() {
    // While one refresh waits, further requests add nothing: three changes in a row lead to one
    // redraw.
    if (refreshPending_) return;
    refreshPending_ = true;
    postIfAlive(model_.environment().mainExecutor, liveness_.token(), [this] {
        // Cleared before refresh(), so that a change raised during it can queue another.
        refreshPending_ = false;
        refresh();
    });
}

void TranslatePane::markUnselectableTargets() {
    // A target without an installed pair stays listed, dimmed and saying why, and cannot be picked.
    auto* items = qobject_cast<QStandardItemModel*>(targetMenu_->model());
    // The cast works for the standard model that QComboBox makes for itself; with a model of
    // another kind the entries are left unmarked.
    if (items == nullptr) return;
    const AppSettings& settings = model_.environment().settings;
    const auto& languages = TranslationSupport::targetLanguages();
    // Stops at the shorter of menu and language list, so neither is read past its end.
    for (int row = 0; row < targetMenu_->count() && row < static_cast<int>(languages.size()); ++row) {
        const TranslationTargetLanguage& language = languages[static_cast<std::size_t>(row)];
        const bool selectable = settings.translationTargetSelectable(language.id);
        // Rebuilt from the plain name on each pass, so the bracketed suffix is not added twice and
        // goes away once the target can be picked.
        QString label = qt(translationTargetDisplayName(language));
        if (!selectable) label += QStringLiteral("（%1）").arg(qt(translationTargetNotInstalledText()));
        QStandardItem* item = items->item(row);
        item->setText(label);
        item->setEnabled(selectable);
        // The list's style sheet gives every entry one colour: the dimming is the entry's own.
        item->setForeground(selectable ? Theme::txPrimary() : Theme::txTertiary());
    }
}

void TranslatePane::refresh() {
    {
        const QSignalBlocker blocker(targetMenu_);
        // Looks the entry up by id, not by row. An id the menu lacks gives -1, which leaves
        // nothing selected.
        targetMenu_->setCurrentIndex(targetMenu_->findData(qt(model_.targetLanguage())));
    }

    const std::string subtitle = model_.translationTestSubtitle();
    const std::string title = model_.testButtonTitle();
    const bool enabled = model_.canRunTranslationTest();
    // The key joins subtitle, title and a final 1 or 0 for the button's state, so a change of that
    // state alone still gives a different key. The builder borrows the locals of refresh() and may
    // run only during this call; the button's own action captures just this and can run later.
    testSlot_->showRow(subtitle + '\n' + title + '\n' + (enabled ? "1" : "0"), [&] {
        auto* button = new PushButton(qt(title), PushButton::Kind::tinted,
                                      {.leadingSystemImage = model_.testButtonSymbol(), .minWidth = 96},
                                      [this] { model_.runTranslationTest(); });
        button->setEnabled(enabled);
        return new SRow(translate_pane::text("测试翻译"), qt(subtitle), false, button);
    });

    resultValue_->setValue(qt(model_.translationResultText()), model_.translationResultIsPlaceholder());
}

// Usable once refresh() has filled the slot, which the constructor sees to; the cast rests on
// refresh() building an SRow there.
SRow* TranslatePane::testRow() const { return static_cast<SRow*>(testSlot_->row()); }

// Relies on refresh() giving that row a PushButton as its trailing widget.
PushButton* TranslatePane::testButton() const { return static_cast<PushButton*>(testRow()->trailing()); }

}  // namespace lumenvale
