#pragma once
#include <QWidget>
#include <functional>
#include <string>

namespace lumenvale {

// A place in a settings group whose row is rebuilt whenever what it shows changes: the caller names the shown state
// with a key, and the row is made again only when the key differs. Rows that keep their own state between changes
// (a slider being dragged) stay as they are while the key stays.
class SettingsRowSlot final : public QWidget {
public:
    explicit SettingsRowSlot(QWidget* parent = nullptr);

    // Shows `make()`'s row unless the slot already shows the row made for `key`.
    void showRow(const std::string& key, const std::function<QWidget*()>& make);
    QWidget* row() const { return row_; }

private:
    std::string key_;
    QWidget* row_ = nullptr;
};

}  // namespace lumenvale
