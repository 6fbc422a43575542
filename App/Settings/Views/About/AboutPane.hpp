#pragma once
#include <QIcon>
#include <QWidget>
#include <functional>
#include <string>

#include "Core/Runtime/Executors/Executor.hpp"

namespace lumenvale {

class PushButton;
class DesktopOpener;

// The settings window's "about" section: the application's icon, name and version in the vertical middle, the web
// site, feedback mail and update check buttons, and two footer lines. A button whose address is empty is left out.
class AboutPane final : public QWidget {
public:
    struct Environment {
        DesktopOpener& opener;
        // The GUI executor: the update check is posted there, so the click returns at once.
        Executor& mainExecutor;
        std::function<void()> checkForUpdates;
        // Null icon: the header shows only the texts.
        QIcon icon;
        std::string versionText;
        std::string feedbackAddress;
        std::string slogan;
        std::string legalNotice;
    };

    AboutPane(std::string websiteURL, std::string feedbackURL, Environment environment, QWidget* parent = nullptr);

    // Null when left out.
    QWidget* iconView() const { return icon_; }
    PushButton* websiteButton() const { return website_; }
    PushButton* feedbackButton() const { return feedback_; }
    PushButton* updateButton() const { return update_; }

    static constexpr int spacing = 24;
    static constexpr int headerSpacing = 14;
    static constexpr int titleSpacing = 6;
    static constexpr int actionSpacing = 10;
    static constexpr int footerSpacing = 8;
    static constexpr double iconSide = 88;

private:
    QWidget* icon_ = nullptr;
    PushButton* website_ = nullptr;
    PushButton* feedback_ = nullptr;
    PushButton* update_ = nullptr;
};

}  // namespace lumenvale
