#include "App/Settings/Views/SettingsView.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRegion>
#include <QVBoxLayout>

#include "App/Session/AppNotificationNames.hpp"
#include "App/Settings/Views/SettingsContentSwitch.hpp"
#include "App/Settings/Views/Sidebar/SettingsSectionGlyph.hpp"
#include "App/Settings/Views/Sidebar/SettingsSidebar.hpp"
#include "App/Settings/Views/Sidebar/SidebarHistoryShortcut.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"
#include "App/Views/Window/RoundedWindow.hpp"
#include "App/Window/LumenvaleWindowPresenter.hpp"

namespace lumenvale {

namespace {

// A one-pixel separator in the theme's line colour, across or down.
class SettingsDividerLine final : public QWidget {
public:
    explicit SettingsDividerLine(Qt::Orientation orientation) {
        if (orientation == Qt::Vertical) {
            setFixedWidth(1);
        } else {
            setFixedHeight(1);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::line());
    }
};

// The window's columns, cut to the window's rounded outline: a pane's scroll area reaches into the bottom corner, and
// its scroll bar would draw a square grey corner outside the outline.
class SettingsRoundedContent final : public QWidget {
public:
    static constexpr double cornerRadius = 24;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        setMask(QRegion(RoundedWindow::shape(QRectF(rect()), cornerRadius, std::nullopt).toFillPolygon().toPolygon()));
    }
};

}  // namespace

SettingsView::SettingsView(Environment environment, QWidget* parent)
    : QWidget(parent), environment_(std::move(environment)) {
    // As wide as the window is, up to its full width: on a screen narrower than that (1280 × 720 at a scale factor of
    // 2) the content column gives way and the window never scrolls sideways.
    setMinimumWidth(minimumWidth);
    setMaximumWidth(fullWidth);
    // No minimum height of its own: the window holds it at 680 where the screen has room, and on a lower screen the
    // sidebar's list and the pane scroll inside a shorter view.
    setAttribute(Qt::WA_TranslucentBackground);

    sidebar_ = new SettingsSidebar(
        selection_.activeSectionID(), [this](const std::string& id) { select(id); },
        [&presenter = environment_.presenter] { presenter.showHistoryWindow(); });

    header_ = new QWidget;
    header_->setFixedHeight(headerHeight);
    auto* headerRow = new QHBoxLayout(header_);
    headerRow->setContentsMargins(12, 0, 12, 0);
    headerRow->setSpacing(8);
    headerGlyph_ = new SettingsSectionGlyph(selection_.cur(), 26);
    headerTitle_ = new QLabel;
    headerTitle_->setFont(Theme::font(headerTitleSize, Theme::Weight::bold));
    QPalette palette = headerTitle_->palette();
    palette.setColor(QPalette::WindowText, Theme::txPrimary());
    headerTitle_->setPalette(palette);
    headerRow->addWidget(headerGlyph_, 0, Qt::AlignVCenter);
    headerRow->addWidget(headerTitle_, 0, Qt::AlignVCenter);
    headerRow->addStretch(1);

    content_ = new SettingsContentSwitch(environment_.panes);

    auto* contentColumn = new QWidget;
    auto* column = new QVBoxLayout(contentColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header_);
    column->addWidget(new SettingsDividerLine(Qt::Horizontal));
    column->addWidget(content_, 1);

    auto* inner = new SettingsRoundedContent;
    auto* split = new QHBoxLayout(inner);
    split->setContentsMargins(0, 0, 0, 0);
    split->setSpacing(0);
    split->addWidget(sidebar_);
    split->addWidget(new SettingsDividerLine(Qt::Vertical));
    split->addWidget(contentColumn, 1);

    auto* container = new RoundedWindow(
        {.cornerRadius = SettingsRoundedContent::cornerRadius, .translucent = true, .solid = Theme::bgWindow(), .opacity = 1.0,
         .translucentSolidOpacity = 0.7, .hideChrome = false},
        inner);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(container);

    // Queued to the GUI executor, so a request posted from inside a pane never destroys that pane under its caller.
    sectionRequests_ = environment_.notifications.addObserver(
        std::string(settingsSectionRequested), environment_.mainExecutor, [this](const std::any& payload) {
            selection_.request(payload);
            apply();
        });
    apply();
}

SettingsView::~SettingsView() { sectionRequests_.reset(); }

void SettingsView::select(const std::string& id) {
    const std::string before = selection_.activeSectionID();
    selection_.select(id);
    apply();
    // The focus stays on the sidebar while the pane beside it changes: a screen reader hears which pane it is now.
    if (selection_.activeSectionID() != before) Accessibility::announce(this, qt(selection_.cur().label));
}

bool SettingsView::hoverHistory() const { return sidebar_->historyShortcut()->isHovered(); }

void SettingsView::showEvent(QShowEvent* event) {
    selection_.ensureActiveSectionVisible();
    apply();
    QWidget::showEvent(event);
}

void SettingsView::apply() {
    const SettingsSection& current = selection_.cur();
    headerGlyph_->setSection(current);
    headerTitle_->setText(qt(current.label));
    sidebar_->setActiveSectionID(selection_.activeSectionID());
    content_->showSection(selection_.activeSectionID());
}

void SettingsView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        window()->close();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace lumenvale
