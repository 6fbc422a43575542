// One drag step on the colour picker's saturation-brightness field, offscreen: the pointer move reaches the field,
// the model updates (the write to an 8-bit colour option and the exchange that follows), and the popover repaints
// synchronously. The pointer sweeps the field so that every step writes a new colour. Reported with the median of
// the repetitions; the goal is a median under 4 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>

#include "App/Settings/Views/CustomColorPickerPopover.hpp"
#include "App/Settings/Views/SaturationBrightnessGrid.hpp"
#include "Tests/App/Settings/EightBitColorSetting.hpp"
#include "Tests/App/Settings/FakeScreenColorSampler.hpp"

namespace lumenvale {
namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "ColorPickerDragBench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static auto* app = new QApplication(argc, argv);
    return *app;
}

void send(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons, Qt::MouseButton button) {
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void BM_FieldDragStep(benchmark::State& state) {
    application();
    testing::EightBitColorSetting setting{0x2D6BFF};
    testing::FakeScreenColorSampler sampler;
    CustomColorPickerPopover popover(setting.binding(), sampler);
    popover.show();
    QApplication::processEvents();
    SaturationBrightnessGrid* grid = popover.grid();
    send(grid, QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton, Qt::LeftButton);
    int step = 0;
    for (auto _ : state) {
        const double x = 10 + (step * 7) % 240;
        const double y = 10 + (step * 13) % 240;
        ++step;
        send(grid, QEvent::MouseMove, QPointF(x, y), Qt::LeftButton, Qt::NoButton);
        popover.repaint();
    }
    send(grid, QEvent::MouseButtonRelease, QPointF(10, 10), Qt::NoButton, Qt::LeftButton);
    state.counters["writes"] = setting.writes;
}
BENCHMARK(BM_FieldDragStep)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace lumenvale
