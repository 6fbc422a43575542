#pragma once
#include <QWidget>
#include <functional>

namespace lumenvale {

// An empty widget that hands its hosting window, or null when it sits in none, to a callback: once after it has
// been made, and again on every update().
class WindowReferenceReader final : public QWidget {
public:
    using OnChange = std::function<void(QWidget* window)>;

    explicit WindowReferenceReader(OnChange onChange, QWidget* parent = nullptr);
    void update(OnChange onChange);

private:
    OnChange onChange_;
};

}  // namespace lumenvale
