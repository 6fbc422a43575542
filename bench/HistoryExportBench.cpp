// The exports of a two-hour bilingual recording: about 2,000 timed rows, an English sentence and its Chinese
// translation each. Goals: the HTML page in under 200 ms, the PDF (layout, drawing and the file's bytes) in under
// 3 s. Both run on the GUI thread when the user exports, so this is the wait the user sees.
#include <benchmark/benchmark.h>

#include <string>

#include "App/History/HistoryTranscriptExportDocument.hpp"
#include "App/History/Views/HistoryTranscriptPDFWriter.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

constexpr int kRows = 2'000;
constexpr double kSeconds = 2 * 3600;

const char* const kEnglish[] = {
    "We looked at the quarterly numbers and agreed that the export feature ships next week.",
    "Can you send me the slides before the meeting tomorrow morning?",
    "The latency went down after we moved the recogniser onto its own thread.",
    "Let's keep the old behaviour for users who turned the option off.",
};
const char* const kChinese[] = {
    "我们看了季度数据，并同意导出功能下周发布。",
    "你能在明天上午开会前把幻灯片发给我吗？",
    "我们把识别器移到独立线程后，延迟降低了。",
    "对于关闭了该选项的用户，我们保留原来的行为。",
};

HistoryTranscriptExportDocument twoHourDocument() {
    HistoryTranscriptExportDocument document;
    document.title = "Quarterly review 季度复盘";
    document.content = HistoryTranscriptExportContent::bilingual;
    for (int i = 0; i < kRows; ++i) {
        if (i > 0) document.text += "\n\n";
        document.text += kEnglish[i % 4];
        document.text += '\n';
        document.text += kChinese[i % 4];
        const double start = kSeconds * i / kRows;
        document.sentenceTimings.push_back({kEnglish[i % 4], start, start + 3, std::nullopt, "asr"});
    }
    return document;
}

void BM_HTML(benchmark::State& state) {
    const auto document = twoHourDocument();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto page = document.html();
        bytes = page.size();
        benchmark::DoNotOptimize(page);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_HTML)->Unit(benchmark::kMillisecond);

void BM_PDF(benchmark::State& state) {
    testing::qtTestApplication();
    const auto document = twoHourDocument();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto pdf = HistoryTranscriptPDFWriter::render(document.pdfDocument());
        if (!pdf) {
            state.SkipWithError("the PDF was not drawn");
            return;
        }
        bytes = pdf->size();
        benchmark::DoNotOptimize(pdf);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PDF)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace lumenvale
