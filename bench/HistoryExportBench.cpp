// The exports of a two-hour bilingual recording: about 2,000 timed rows, an English sentence and its Chinese
// translation each; of an hour of speech transcribed from a file; and of a real transcript kept by
// FileTranscriptionScalingBench. Goals: the HTML page in under 200 ms, the PDF (layout, drawing and the file's bytes)
// in under 3 s.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "App/History/Export/HistoryTranscriptExportDocument.hpp"
#include "App/History/Views/HistoryTranscriptPDFWriter.hpp"
#include "App/Recordings/RecordingCatalog.hpp"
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

// The document's PDF drawn in each iteration; its size in bytes as a counter.
void renderPDF(benchmark::State& state, const HistoryTranscriptExportDocument& document) {
    testing::qtTestApplication();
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

void BM_PDF(benchmark::State& state) { renderPDF(state, twoHourDocument()); }
BENCHMARK(BM_PDF)->Unit(benchmark::kMillisecond)->Iterations(3);

// An hour of speech transcribed from a file, source only: a timed row per utterance (argument 0), or the hour's words
// in one paragraph (argument 1), as a transcript without sentence breaks gives.
HistoryTranscriptExportDocument hourDocument(bool oneParagraph) {
    HistoryTranscriptExportDocument document;
    document.title = "Lecture 讲座";
    document.content = HistoryTranscriptExportContent::source;
    constexpr int rows = 900;
    for (int i = 0; i < rows; ++i) {
        if (i > 0) document.text += oneParagraph ? " " : "\n";
        document.text += std::string(kEnglish[i % 4]) + " " + kEnglish[(i + 1) % 4];
        const double start = 3600.0 * i / rows;
        if (!oneParagraph) document.sentenceTimings.push_back({kEnglish[i % 4], start, start + 3, std::nullopt, "asr"});
    }
    return document;
}

void BM_PDF_Hour(benchmark::State& state) { renderPDF(state, hourDocument(state.range(0) == 1)); }
BENCHMARK(BM_PDF_Hour)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// A real transcript: TRANSCRIPT_DIR names a folder with transcript.txt and transcript.words.json, as
// FileTranscriptionScalingBench keeps them (TRANSCRIPT_OUT). The HTML page (argument 0) and the PDF (argument 1).
void BM_RealTranscript(benchmark::State& state) {
    const char* folder = std::getenv("TRANSCRIPT_DIR");
    if (folder == nullptr || *folder == '\0') {
        state.SkipWithError("TRANSCRIPT_DIR names no folder");
        return;
    }
    HistoryTranscriptExportDocument document;
    document.title = "Lecture 讲座";
    document.content = HistoryTranscriptExportContent::source;
    const std::filesystem::path base(folder);
    document.text = RecordingCatalog::readSidecar(base / "transcript.txt").value_or("");
    if (const auto timeline = RecordingCatalog::readWordTimeline(base / "transcript.words.json")) {
        document.sentenceTimings = timeline->effectiveSentences();
    }
    if (state.range(0) == 1) {
        renderPDF(state, document);
    } else {
        std::size_t bytes = 0;
        for (auto _ : state) bytes = document.html().size();
        state.counters["bytes"] = static_cast<double>(bytes);
    }
    state.counters["rows"] = static_cast<double>(document.sentenceTimings.size());
}
BENCHMARK(BM_RealTranscript)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace lumenvale
