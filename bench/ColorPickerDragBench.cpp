// One drag step on the colour picker's saturation-brightness field, offscreen: the pointer move reaches the field,
// the model updates (the write to an 8-bit colour option and the exchange that follows), and the whole popover is
// painted again (QWidget::grab, more than the partial repaint a window needs). The pointer sweeps the field so that
// every step writes a new colour. Reported with the median of the repetitions; the goal is a median under 4 ms.
#include <benchmark/benchmark.h>

#include "App/Settings/Views/ColorPicker/CustomColorPickerPopover.hpp"
#include "App/Settings/Views/ColorPicker/SaturationBrightnessGrid.hpp"
#include "Tests/App/Settings/ColorPicker/EightBitColorSetting.hpp"
#include "Tests/App/Settings/FakeScreenColorSampler.hpp"
#include "Tests/App/Settings/Views/ColorPickerTestSupport.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

void BM_FieldDragStep(benchmark::State& state) {
    testing::qtTestApplication();
    testing::EightBitColorSetting setting{0x2D6BFF};
    testing::FakeScreenColorSampler sampler;
    CustomColorPickerPopover popover(setting.binding(), sampler);
    popover.show();
    SaturationBrightnessGrid* grid = popover.grid();
    testing::press(grid, {10, 10});
    int step = 0;
    for (auto _ : state) {
        const double x = 10 + (step * 7) % 240;
        const double y = 10 + (step * 13) % 240;
        ++step;
        testing::moveWithButton(grid, {x, y});
        benchmark::DoNotOptimize(popover.grab());
    }
    testing::release(grid, {10, 10});
    state.counters["writes"] = setting.writes;
}
BENCHMARK(BM_FieldDragStep)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace lumenvale
