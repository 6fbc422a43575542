#include "App/History/Views/HistoryPlayerTimeLabel.hpp"

namespace lumenvale {

HistoryPlayerTimeLabel::HistoryPlayerTimeLabel(const QString& title, QWidget* parent) : QLabel(parent) {
    // A label without a name of its own tells a reader of every new text.
    setAccessibleName(title);
}

std::optional<QString> HistoryPlayerTimeLabel::accessibleName() const {
    return QWidget::accessibleName() + QLatin1Char(' ') + text();
}

}  // namespace lumenvale
