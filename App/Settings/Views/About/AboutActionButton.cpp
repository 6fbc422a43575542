/*
 * Builds the about pane's push buttons from a title, a symbol name, a help text and a click
 * action, giving them all one height and minimum width.
 */
#include "App/Settings/Views/About/AboutActionButton.hpp"

#include "App/Views/Controls/PushButton.hpp"

namespace lumenvale::AboutActionButton {

PushButton* make(const QString& title, const std::string& systemImage, const QString& help,
                 std::function<void()> action) {
    auto* button = new PushButton(title, PushButton::Kind::normal,
                                  PushButton::Shape{systemImage, false, buttonHeight, buttonMinWidth}, std::move(action));
    button->setToolTip(help);
    return button;
}

}  // namespace lumenvale::AboutActionButton
