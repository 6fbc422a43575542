#pragma once
#include <QWidget>
#include <memory>

#include "App/Settings/Usage/UsagePane.hpp"
#include "Core/Runtime/Events/Subscription.hpp"

class QScrollArea;

namespace lumenvale {

class UsageChartPanel;
class UsageHero;
class UsageLoadingOverlay;
class UsageMetricGrid;
class UsageRecordsPanel;

// The settings window's usage section: hero, metric cards, chart and records in one scrolling column over the
// pane's state, under the loading overlay while a period is being computed. Showing it loads the catalogue.
class UsagePaneView final : public QWidget {
public:
    explicit UsagePaneView(UsagePane::Environment environment, QWidget* parent = nullptr);
    ~UsagePaneView() override;

    UsagePane& pane() { return *pane_; }
    QScrollArea* scrollArea() const { return scroll_; }
    UsageHero* hero() const { return hero_; }
    UsageMetricGrid* metrics() const { return metrics_; }
    UsageChartPanel* chart() const { return chart_; }
    UsageRecordsPanel* records() const { return records_; }
    UsageLoadingOverlay* overlay() const { return overlay_; }

    // Reveals record pages while the paging marker lies inside the scroll view's viewport.
    void revealVisibleRecordPages();

    static constexpr int columnSpacing = 12;
    static constexpr int pageSize = 40;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();

    std::unique_ptr<UsagePane> pane_;
    QScrollArea* scroll_;
    UsageHero* hero_;
    UsageMetricGrid* metrics_;
    UsageChartPanel* chart_;
    UsageRecordsPanel* records_;
    UsageLoadingOverlay* overlay_;
    Subscription changed_;
};

}  // namespace lumenvale
