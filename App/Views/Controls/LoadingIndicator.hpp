#pragma once
#include <QString>
#include <QWidget>

#include "App/Views/Controls/ArcSpinner.hpp"

class QLabel;

namespace lumenvale {

// What a view shows in its middle while its content is on its way: the spinner above a line of secondary text
// ("正在统计…", "正在载入录音…").
class LoadingIndicator final : public QWidget {
public:
    LoadingIndicator(const QString& text, double textSize, QWidget* parent = nullptr);

    QString text() const;
    const ArcSpinner& spinner() const { return *spinner_; }

private:
    ArcSpinner* spinner_;
    QLabel* label_;
};

}  // namespace lumenvale
