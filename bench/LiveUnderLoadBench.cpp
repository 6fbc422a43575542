// The live pipeline on a machine whose CPU is taken by others: system-audio capture, the pocketsphinx recogniser and
// the session WAV recorder on a private PulseAudio daemon, with busy child processes ("spinners") on every core.
//
// BM_CaptureStartUnderLoad/{0,1}: STARTS starts (default 10) with the capture walked from scratch (0) or prepared while
// idle (1), the pipeline's threads at nice NICE (default 19) under SPINNERS spinners at nice 0 (default 50); reports,
// per start, how long after the start was asked the first captured buffer arrived (what the recording keeps from
// then on), and their max. SPINNERS_SESSION=own puts the spinners in a session of their own (see Spinners);
// SPINNER_NICE sets their nice (default 0); PLAYER_LATENCY_MS the latency the player asks of the sound server
// (default paplay's own, 2 s); IDLE_MS the idle time between two starts (default 1500); SETTLE_MS how long the sound
// plays before the pipeline is made and prepares its capture (default: at once, racing the player's start); QUIET_MS
// how long the pipeline, its capture prepared, waits on a quiet output before the sound begins.
// BM_CaptionLagUnderSqueeze: speech (the librivox clips, over and over) for LAG_SECONDS (default 600) with SPINNERS
// spinners (default 40) at the pipeline's own priority (NICE for the pipeline, SPINNER_NICE for the spinners), or,
// with CPU_QUOTA_PERCENT, no spinners and the pipeline's threads held to that share of one core (a cgroup v1 cpu
// folder; the sound server and the player stay outside it, as other programs would); reports
// how far each final came after the end of its words (p50, p99, max), the audio the recogniser skipped, the resident
// size at the end and its peak, and the recording's length against the audio played, and the word error rate of the
// recording's refinement against the text played. Its argument switches the recogniser's cheaper search off (0: the
// analysers ignore the ask, as before there was one) or on (1), so one run gives both; feeder_behind_s is how far the
// audio given to the recogniser's feeder trailed the session when it stopped, task_delay_p50_s and task_delay_max_s how
// long work posted each second to the recogniser's task thread (its results and timers) waited to run. It also counts the sentences
// played and the whole ones among the finals: a final is whole when its words are one clip's sentence from its first
// word to its last, within a word edit distance (substitutions, insertions, deletions) of a fifth of the sentence's
// words (at least one); live_5s are the whole finals that came within 5 s of the end of their words, against the
// sentences played, and words_live_5s the share of the words played that came in a final within 5 s. The engine
// itself errs on about a quarter of the clips' words, so whole40_live_5s also counts the finals within 5 s that are
// whole within two fifths: still no half sentence, and no two joined. whole_6s_share and whole_15s_share are the
// sentences played that came whole within 6 s and 15 s of their end, stitched_finals the finals that join runs of
// three or more words of two different sentences (the clips follow one another at once, so the engine hears some
// two as one; SENTENCE_PAUSE_MS puts a reader's pause after each), heard_whole_6s_share and heard_whole_15s_share
// the same shares with a final judged whole against what the engine makes of its clip heard alone (not stitched),
// whole_lag_p50_s and whole_lag_max_s how late the whole ones came.
// The backlog is the recogniser's waiting input when a skip took it back (backlog_max_s; the bound is 3 s), with the
// batch the skip came with (the capture's hand-over, skip_batch_max_s), and both together (backlog_with_batch_max_s:
// what would have waited had the batch gone in first); held_at_skip_max_s is the held audio still allowed beyond the
// bound at a skip, backlog_after_loading_max_s the backlog at the skips with none allowed (after loading) and
// backlog_beyond_held_max_s the most that waited behind the held audio at a skip. search_switches counts the asks for
// the cheaper search and back. recogniser_cpu_s is the recogniser thread's CPU until the stop, cpu_per_given_s the
// same per second of audio it was given (given_s; skipped audio not counted), thread_cpu_s:NAME each thread's CPU by
// name and pump_cpu_s the bench's own main thread's while the talk played. searched_s is the audio the session's
// decoder searched (the quiet its detector passed over not counted; -1 when the pool lent another decoder to measure
// it), cpu_per_searched_s the recogniser's CPU per second of it. With a quota, one_pass_cpu_per_s is what the engine's
// own one pass over the clips with the cheaper search costs per second searched on a free core,
// one_pass_in_quota_cpu_per_s the same held alone to the quota, and searched_per_one_pass_in_quota
// cpu_per_searched_s against the latter: the part of the recogniser's cost that is not the squeeze's own.
// BM_CaptionLagBesideRefinement: the clips with 1.5 s pauses for LAG_SECONDS (default 240), no spinners; the session
// listens alone for its first half, then a refinement of REFINE_MINUTES (default 20) of the clips starts beside it as
// the program runs one (decoders that yield to the live session, at their lower priority). Each final's lag is timed
// on the audio's own clock: from the moment the last sample of its words was fed to the recogniser to the moment the
// final reached the main thread, where the store takes it. Reports the lag (p50, p90, max) of the finals that came
// with no refinement in flight (alone_) and of those that came while one was (beside_), the audio the recogniser
// skipped, the seconds the refinement took and whether it finished while the session listened.
// FINALS_OUT=file writes each final of the squeeze with its lag.
// Not run by CI: bench-build Release, then e.g. SPINNERS=50 ./LiveUnderLoadBench --benchmark_filter=CaptureStart
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "App/Speech/LiveSystemAudioTranscriber.hpp"
#include "App/Speech/SpeechAnalyzerFileTranscriber.hpp"
#include "App/Speech/SpeechAnalyzerTranscriber.hpp"
#include "Core/Caption/ModelCatalog.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/SerialQueue.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Runtime/Executors/ThreadPool.hpp"
#include "Core/Runtime/Executors/ThreadTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Platform/Audio/PulseAudioCaptureBackend.hpp"
#include "Platform/Speech/PocketSphinxDecoderPool.hpp"
#include "Platform/Speech/PocketSphinxSpeechBackend.hpp"
#include "Platform/Speech/SpeechModelTable.hpp"
#include "Tests/App/Support/ScopedAppSupportBase.hpp"
#include "Tests/Platform/Audio/PulseAudioTestServer.hpp"
#include "Tests/Platform/Speech/BareEngineDecode.hpp"
#include "Tests/Platform/Speech/SpeechTestAudio.hpp"
#include "Tests/Support/RunToEnd.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "Tests/Support/WordErrorRate.hpp"
#include "bench/Support/DecoderPoolFigures.hpp"
#include "bench/Support/ProcessFigures.hpp"
#include "bench/Support/RepeatedClips.hpp"

namespace {

using namespace lumenvale;
using Clock = std::chrono::steady_clock;

int envNumber(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

// The spinners' nice: SPINNER_NICE in the environment (19 keeps them from the machine's other users), else 0.
int spinnerNice() { return std::getenv("SPINNER_NICE") != nullptr ? std::atoi(std::getenv("SPINNER_NICE")) : 0; }

// Busy child processes at nice 0 (or SPINNER_NICE), each one a runnable thread as a build or a video call would add.
// With SPINNERS_SESSION=own they run in a session of their own, as a build started from another terminal does: the
// kernel's autogroups then share the CPU between the sessions, and nice weighs only inside each.
class Spinners {
public:
    explicit Spinners(int count) {
        const char* session = std::getenv("SPINNERS_SESSION");
        if (session != nullptr && std::string_view(session) == "own") {
            const pid_t leader = fork();
            if (leader == 0) {
                setsid();
                spawn(count);
                for (;;) pause();
            }
            if (leader > 0) group_ = leader;
            return;
        }
        children_ = spawn(count);
    }
    ~Spinners() {
        if (group_ > 0) {
            kill(-group_, SIGKILL);
            waitpid(group_, nullptr, 0);
        }
        for (const pid_t child : children_) kill(child, SIGKILL);
        for (const pid_t child : children_) waitpid(child, nullptr, 0);
    }

private:
    static std::vector<pid_t> spawn(int count) {
        std::vector<pid_t> children;
        for (int i = 0; i < count; ++i) {
            const pid_t child = fork();
            if (child == 0) {
                setpriority(PRIO_PROCESS, 0, spinnerNice());
                volatile unsigned long spin = 0;
                for (;;) spin = spin + 1;
            }
            if (child > 0) children.push_back(child);
        }
        return children;
    }

    pid_t group_ = 0;
    std::vector<pid_t> children_;
};

// This process's threads (but `outside`), or the calling thread alone, in a cgroup v1 cpu folder held to `percent`
// of one core; threads made later inherit it from their makers. Gone with the object.
class CpuQuota {
public:
    struct CallerOnly {};
    CpuQuota(int percent, CallerOnly) {
        make(percent);
        std::ofstream(folder_ / "tasks") << gettid() << std::flush;
    }
    CpuQuota(int percent, pid_t outside) {
        make(percent);
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            const std::string id = task.path().filename().string();
            if (std::stoi(id) != outside) std::ofstream(folder_ / "tasks") << id << std::flush;
        }
    }
    ~CpuQuota() {
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
            std::ofstream("/sys/fs/cgroup/cpu/tasks") << task.path().filename().string() << std::flush;
        std::error_code error;
        std::filesystem::remove(folder_, error);
    }
    CpuQuota(const CpuQuota&) = delete;
    CpuQuota& operator=(const CpuQuota&) = delete;

private:
    void make(int percent) {
        const std::filesystem::path root = "/sys/fs/cgroup/cpu";
        folder_ = root / ("lumenvale-bench-" + std::to_string(getpid()));
        std::error_code error;
        std::filesystem::create_directory(folder_, error);
        std::ofstream(folder_ / "cpu.cfs_period_us") << 100000;
        std::ofstream(folder_ / "cpu.cfs_quota_us") << percent * 1000;
    }

    std::filesystem::path folder_;
};

// Every thread of this process at `nice`; threads made later inherit it from their makers.
void niceEveryThread(int nice) {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        setpriority(PRIO_PROCESS, static_cast<id_t>(std::stoi(task.path().filename().string())), nice);
    }
}

// A start or a stop on a machine this busy may take many seconds.
void runOnMain(ManualExecutor& main, Task<void> task) {
    testing::runToEnd(main, spawn(main, std::move(task)), std::chrono::minutes(5));
}

const std::vector<std::string>& clips() {
    static const std::vector<std::string> list = {
        "/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-0870.wav",
        "/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-0880.wav",
        "/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-0890.wav",
        "/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-0920.wav",
        "/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-0930.wav"};
    return list;
}

// An analyser that never takes the cheaper search: the recogniser as it was before it could ask for one.
class FullSearchOnly final : public SpeechAnalyzer {
public:
    explicit FullSearchOnly(std::shared_ptr<SpeechAnalyzer> inner) : inner_(std::move(inner)) {}
    std::shared_ptr<SpeechResultStream> results() override { return inner_->results(); }
    void prepareToAnalyze(std::optional<SpeechAnalyzerAudioFormat> format, Completion done) override {
        inner_->prepareToAnalyze(format, std::move(done));
    }
    void start(std::shared_ptr<AnalyzerInputStream> input, Completion done) override {
        inner_->start(std::move(input), std::move(done));
    }
    void finalize(double audioTime, Completion done) override { inner_->finalize(audioTime, std::move(done)); }
    void cancelAnalysis(double audioTime, std::function<void()> done) override {
        inner_->cancelAnalysis(audioTime, std::move(done));
    }
    void finalizeAndFinishThroughEndOfInput(Completion done) override {
        inner_->finalizeAndFinishThroughEndOfInput(std::move(done));
    }
    void cancelAndFinishNow(std::function<void()> done) override { inner_->cancelAndFinishNow(std::move(done)); }

private:
    std::shared_ptr<SpeechAnalyzer> inner_;
};

// The pocketsphinx backend whose analysers take the cheaper search when asked, or (reducedSearch false) never do.
class SearchSwitchBackend final : public SpeechAnalyzerBackend {
public:
    explicit SearchSwitchBackend(SpeechAnalyzerBackend& inner) : inner_(inner) {}
    SpeechAssetInventory& assetInventory() override { return inner_.assetInventory(); }
    std::optional<SpeechAnalyzerAudioFormat> bestAvailableAudioFormat(
        const SpeechTranscriberConfiguration& configuration) override {
        return inner_.bestAvailableAudioFormat(configuration);
    }
    std::shared_ptr<SpeechAnalyzer> makeAnalyzer(const SpeechTranscriberConfiguration& configuration) override {
        auto analyzer = inner_.makeAnalyzer(configuration);
        if (reducedSearch || !analyzer) return analyzer;
        return std::make_shared<FullSearchOnly>(std::move(analyzer));
    }
    void whenRecogniserFree(std::function<void()> then) override { inner_.whenRecogniserFree(std::move(then)); }
    std::size_t maxYieldingRecognisers() override { return inner_.maxYieldingRecognisers(); }
    void releaseIdleRecognisers() override { inner_.releaseIdleRecognisers(); }

    std::atomic<bool> reducedSearch = true;

private:
    SpeechAnalyzerBackend& inner_;
};

// What the recogniser's feeder reported: the largest backlog a skip took back (and the batches the skips came with,
// the held audio allowed at them), the skips and the search switches.
struct FeederEvents {
    std::mutex mutex;
    double backlogMax = 0;
    double batchMax = 0;
    double withBatchMax = 0;
    double heldMax = 0;
    double afterLoadingMax = 0;
    double beyondHeldMax = 0;
    int skips = 0;
    int searchSwitches = 0;

    RuntimeEventSink sink() {
        return [this](std::string_view name, const nlohmann::json& fields, bool, std::source_location) {
            std::lock_guard lock(mutex);
            if (name == "speechAnalyzer.input.skippedAhead") {
                skips += 1;
                const double waiting = fields.value("waitingSeconds", 0.0);
                const double batch = fields.value("batchSeconds", 0.0);
                backlogMax = std::max(backlogMax, waiting);
                batchMax = std::max(batchMax, batch);
                withBatchMax = std::max(withBatchMax, waiting + batch);
                const double held = fields.value("heldSeconds", 0.0);
                heldMax = std::max(heldMax, held);
                if (!(held > 0)) afterLoadingMax = std::max(afterLoadingMax, waiting);
                beyondHeldMax = std::max(beyondHeldMax, waiting - held);
            } else if (name == "speechAnalyzer.input.searchEffort") {
                searchSwitches += 1;
            }
        };
    }
};

// The pipeline on real parts, as the program wires it; `wrap` may put something around the recogniser factory.
struct Rig {
    using Wrap = std::function<LiveSystemAudioTranscriber::TranscriberFactory(const SpeechAnalyzerTranscriber::Environment&)>;
    explicit Rig(bool prepare, const Wrap& wrap = {}) {
        const SpeechAnalyzerTranscriber::Environment recogniser{tasks, timers, SystemClock::shared(), switched,
                                                                feeder.sink()};
        pipeline = LiveSystemAudioTranscriber::make(
            nullptr, LiveSystemAudioTranscriber::Environment{
                         .mainExecutor = main,
                         .mainTimers = mainTimers,
                         .clock = SystemClock::shared(),
                         .settings = [] {
                             return LiveSystemAudioTranscriber::Settings{
                                 .selectedRecognitionOptionID = std::string(ModelCatalog::defaultRecognitionOptionID),
                                 .recordWhileCaptioning = true};
                         },
                         .makeTranscriber = wrap ? wrap(recogniser)
                                                 : LiveSystemAudioTranscriber::speechAnalyzerFactory(recogniser),
                         .makeCaptureBackend = PulseAudioCaptureBackend::factory(30.0),
                         .latchSystemAudioGranted = [] {},
                         .runtimeEvent = nullptr,
                         .recordingCatalog = catalog,
                         .recorderEvent = nullptr,
                         .prepareSystemAudioWhileIdle = prepare,
                     });
    }
    ~Rig() {
        pipeline.reset();
        tasks.close();
    }
    // Lets the main executor run for a while, as the program's event loop would: asleep until work comes, so the
    // bench's own thread takes no share of a squeezed session's CPU by waking to look.
    void pump(std::chrono::milliseconds span) {
        const auto until = Clock::now() + span;
        while (Clock::now() < until) {
            if (main.runUntilIdle() == 0) main.waitForWork(until);
        }
    }

    testing::ScopedAppSupportBase base;
    RecordingCatalog catalog{{LumenvalePaths::appSupportBase(), NotificationCenter::shared(), {}, {}}};
    ManualExecutor main;
    VirtualClock mainClock;
    ManualTimerService mainTimers{mainClock};
    SerialQueue tasks{"Lumenvale.bench.liveTranscriber"};
    ThreadTimerService timers{tasks};
    PocketSphinxSpeechBackend backend;
    SearchSwitchBackend switched{backend};
    FeederEvents feeder;
    std::shared_ptr<LiveSystemAudioTranscriber> pipeline;
};

// Plays the clips over and over on a thread of its own until told to stop, each to its end and `pause` of quiet
// after it; counts the seconds played and keeps the text said.
class Player {
public:
    explicit Player(const testing::PulseAudioTestServer& pulse, std::chrono::milliseconds pause = {}) {
        thread_ = std::thread([this, &pulse, pause] {
            thread_id_ = gettid();
            const auto texts = testing::librivoxClips();
            while (!stop_) {
                for (const auto& clip : clips()) {
                    if (stop_) break;
                    const auto begun = Clock::now();
                    pulse.play(clip, envNumber("PLAYER_LATENCY_MS", 0));
                    played_ = played_ + std::chrono::duration<double>(Clock::now() - begun).count();
                    const auto text =
                        std::find_if(texts.begin(), texts.end(), [&](const auto& t) { return t.path == clip; });
                    {
                        std::lock_guard lock(mutex_);
                        if (text != texts.end()) said_ += text->reference + " ";
                    }
                    sentences_ = sentences_ + 1;
                    std::this_thread::sleep_for(pause);
                }
            }
        });
    }
    ~Player() { stopAndWait(); }
    void stopAndWait() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    double played() const { return played_; }
    int sentences() const { return sentences_; }
    // The player's thread, once it runs.
    pid_t threadID() const {
        while (thread_id_ == 0) std::this_thread::yield();
        return thread_id_;
    }
    std::string said() {
        std::lock_guard lock(mutex_);
        return said_;
    }

private:
    std::atomic<bool> stop_ = false;
    std::atomic<pid_t> thread_id_ = 0;
    std::atomic<double> played_ = 0;
    std::atomic<int> sentences_ = 0;
    std::mutex mutex_;
    std::string said_;
    std::thread thread_;
};

// How long after the end of its words each final of a pipeline came, on the wall clock.
class FinalLags {
public:
    explicit FinalLags(LiveSystemAudioTranscriber& pipeline) {
        pipeline.onASREvent = [this](const ASREvent& event) {
            const auto* final = std::get_if<ASREvent::Final>(&event.value);
            if (final == nullptr || !(final->end > 0)) return;
            std::lock_guard lock(mutex_);
            lags_.push_back(SystemClock::shared().wallNow() - final->end);
            finals_.emplace_back(lags_.back(), final->text);
        };
    }
    // Each final's lag and text, in the order they came.
    std::vector<std::pair<double, std::string>> finals() {
        std::lock_guard lock(mutex_);
        return finals_;
    }
    // The number of finals and their lag's median, `percentile` and max as counters.
    void report(benchmark::State& state, int percentile) {
        std::lock_guard lock(mutex_);
        std::sort(lags_.begin(), lags_.end());
        const auto at = [&](double q) {
            return lags_.empty() ? -1.0 : lags_[static_cast<std::size_t>(q * static_cast<double>(lags_.size() - 1))];
        };
        state.counters["finals"] = static_cast<double>(lags_.size());
        state.counters["lag_p50_s"] = at(0.5);
        state.counters["lag_p" + std::to_string(percentile) + "_s"] = at(percentile / 100.0);
        state.counters["lag_max_s"] = lags_.empty() ? -1.0 : lags_.back();
    }

private:
    std::mutex mutex_;
    std::vector<double> lags_;
    std::vector<std::pair<double, std::string>> finals_;
};

// Whether a final's words are one of the clips' sentences whole: from its first word to its last within an edit
// distance of `share` of its words (at least one).
using WordLists = std::vector<std::vector<std::string>>;

// The clips' sentences as read.
const WordLists& clipSentences() {
    static const auto references = [] {
        WordLists list;
        for (const auto& clip : testing::librivoxClips()) list.push_back(testing::lowerCasedWords(clip.reference));
        return list;
    }();
    return references;
}

// Whether a final is one of `references` from its first word to its last, within a word edit distance of `share` of
// its words (at least one).
bool isWholeSentence(const std::string& final, double share, const WordLists& references = clipSentences()) {
    const auto words = testing::lowerCasedWords(final);
    return std::any_of(references.begin(), references.end(), [&](const auto& reference) {
        return static_cast<double>(testing::wordErrors(reference, words)) <=
               std::max(1.0, std::floor(share * static_cast<double>(reference.size())));
    });
}

// The file transcriber's text of `path`, heard by `decoders` decoders (0: its own choice).
std::string transcribedText(SpeechAnalyzerBackend& backend, const std::string& path, std::size_t decoders = 0) {
    ManualExecutor tasks;
    SpeechAnalyzerFileTranscriber::Environment environment{backend, tasks, ThreadPool::shared(), SystemClock::shared(),
                                                           {}};
    if (decoders > 0) environment.decoders = decoders;
    auto handle = spawn(tasks, SpeechAnalyzerFileTranscriber::transcribe(environment, path, "en-US", std::nullopt));
    while (!handle.isDone()) {
        if (tasks.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::string text;
    for (const auto& segment : handle.result().segments) text += segment.text + " ";
    return text;
}

// What the recogniser makes of each clip alone, heard in one pass with the CPU it needs: the engine errs on about a
// quarter of the words read, so a whole sentence is judged against its own hearing of the clip as well.
WordLists engineHearing(SpeechAnalyzerBackend& backend) {
    WordLists heard;
    for (const auto& clip : clips()) heard.push_back(testing::lowerCasedWords(transcribedText(backend, clip)));
    return heard;
}

// The engine's own one pass over the clips with the cheaper search, on the calling thread: CPU seconds per second of
// audio it searched (the quiet its detector passed over not counted), what the recogniser's work costs with no
// pipeline around it.
double onePassCheaperSearchCPU() {
    auto lease = PocketSphinxDecoderPool::shared().acquire(*SpeechModelTable::modelFor("en-US"));
    if (!lease) return -1;
    ps_decoder_t* decoder = lease->decoder();
    const auto stream = clipsAsOneStream(testing::librivoxClips(), 1);
    PocketSphinxDecoderPool::selectSearch(decoder, SpeechSearchEffort::reduced);
    lease->loadedState().restore(decoder);
    const double began = bench::callingThreadCPUSeconds();
    double searched = 0;
    for (const auto& utterance : testing::bareEngineDecode(decoder, stream.samples)) searched += utterance.searched;
    const double cpu = bench::callingThreadCPUSeconds() - began;
    PocketSphinxDecoderPool::selectSearch(decoder, SpeechSearchEffort::full);
    return searched > 0 ? cpu / searched : -1.0;
}

bool isStitched(const std::string& final) {
    const auto& references = clipSentences();
    const auto words = testing::lowerCasedWords(final);
    std::vector<std::size_t> longest(words.size(), 0);
    std::vector<int> owner(words.size(), -1);
    for (std::size_t r = 0; r < references.size(); ++r) {
        const auto& reference = references[r];
        for (std::size_t i = 0; i < words.size(); ++i) {
            for (std::size_t j = 0; j < reference.size(); ++j) {
                if (i > 0 && j > 0 && words[i - 1] == reference[j - 1]) continue;  // not the start of a run
                std::size_t length = 0;
                while (i + length < words.size() && j + length < reference.size() &&
                       words[i + length] == reference[j + length])
                    ++length;
                for (std::size_t k = i; k < i + length; ++k) {
                    if (length > longest[k]) {
                        longest[k] = length;
                        owner[k] = static_cast<int>(r);
                    }
                }
            }
        }
    }
    std::vector<bool> owns(references.size(), false);
    for (std::size_t i = 0; i < words.size();) {
        std::size_t end = i;
        while (end < words.size() && owner[end] == owner[i]) ++end;
        if (owner[i] >= 0 && end - i >= 3) owns[static_cast<std::size_t>(owner[i])] = true;
        i = end;
    }
    return std::count(owns.begin(), owns.end(), true) >= 2;
}

void BM_CaptureStartUnderLoad(benchmark::State& state) {
    testing::PulseAudioTestServer pulse;
    if (!pulse.ready()) return state.SkipWithError(pulse.error().c_str());
    const bool prepare = state.range(0) != 0;
    for (auto _ : state) {
        // Sound plays throughout the starts, so the monitor always has audio to hand over. The capture is prepared
        // as the pipeline is made: QUIET_MS before the sound begins (the program started in silence), or at the
        // moment it begins (neither set: the player and the preparation race), or SETTLE_MS after it began.
        const int quietMs = envNumber("QUIET_MS", 0);
        std::optional<Player> player;
        if (quietMs == 0) {
            player.emplace(pulse);
            std::this_thread::sleep_for(std::chrono::milliseconds(envNumber("SETTLE_MS", 1)));
        }
        Rig rig(prepare);
        if (quietMs > 0) {
            rig.pump(std::chrono::milliseconds(quietMs));
            player.emplace(pulse);
        }
        std::atomic<Clock::rep> askedAt = 0;
        std::atomic<bool> heard = false;
        std::atomic<Clock::rep> firstBufferNanos = 0;
        // The first buffer of each start reports its rate.
        rig.pipeline->onAudioBufferInfo = [&](double) {
            if (!heard.exchange(true)) firstBufferNanos = Clock::now().time_since_epoch().count() - askedAt.load();
        };
        rig.pump(std::chrono::milliseconds(1500));  // the preparation, when there is one, while idle
        Spinners spinners(envNumber("SPINNERS", 50));
        niceEveryThread(std::getenv("NICE") != nullptr ? std::atoi(std::getenv("NICE")) : 19);
        std::vector<double> delays;
        for (int start = 0; start < envNumber("STARTS", 10); ++start) {
            heard = false;
            askedAt = Clock::now().time_since_epoch().count();
            runOnMain(rig.main, rig.pipeline->start(AudioSource::systemAudio()));
            while (!heard) rig.pump(std::chrono::milliseconds(5));
            delays.push_back(std::chrono::duration<double>(Clock::duration(firstBufferNanos.load())).count());
            rig.pump(std::chrono::milliseconds(500));
            runOnMain(rig.main, rig.pipeline->finishDrainingAndStop());
            // Idle between sessions (IDLE_MS, default 1500): the next preparation.
            rig.pump(std::chrono::milliseconds(envNumber("IDLE_MS", 1500)));
        }
        niceEveryThread(0);
        for (std::size_t i = 0; i < delays.size(); ++i) state.counters["start" + std::to_string(i) + "_s"] = delays[i];
        state.counters["max_s"] = *std::max_element(delays.begin(), delays.end());
        state.counters["within_0.3s"] =
            static_cast<double>(std::count_if(delays.begin(), delays.end(), [](double d) { return d <= 0.3; }));
    }
}
BENCHMARK(BM_CaptureStartUnderLoad)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_CaptionLagUnderSqueeze(benchmark::State& state) {
    testing::PulseAudioTestServer pulse;
    if (!pulse.ready()) return state.SkipWithError(pulse.error().c_str());
    const int seconds = envNumber("LAG_SECONDS", 600);
    for (auto _ : state) {
        Rig rig(false);
        rig.switched.reducedSearch = state.range(0) != 0;
        FinalLags lags(*rig.pipeline);
        std::mutex mutex;
        std::optional<RecordingMetadata> recording;
        rig.pipeline->onRecordingFinished = [&](const RecordingMetadata& item) {
            std::lock_guard lock(mutex);
            recording = item;
        };
        const int quotaPercent = envNumber("CPU_QUOTA_PERCENT", 0);
        std::optional<Spinners> spinners;
        if (quotaPercent == 0) spinners.emplace(envNumber("SPINNERS", 40));
        // NICE puts the pipeline at the spinners' SPINNER_NICE, so both may be kind to the machine's other users.
        niceEveryThread(std::getenv("NICE") != nullptr ? std::atoi(std::getenv("NICE")) : 0);
        double played = 0;
        int sentences = 0;
        std::string said;
        double peakRSS = processStatusMiB("VmRSS:");
        std::optional<CpuQuota> quota;
        Clock::time_point startedAt;
        struct {
            std::mutex mutex;
            std::vector<double> values;
        } taskDelays;
        // The session's recogniser takes the pool's decoder (made here, if none was).
        const double searchedBefore = bench::searchedSeconds();
        {
            // The session listens before the speech begins, so the recording holds every clip whole.
            runOnMain(rig.main, rig.pipeline->start(AudioSource::systemAudio()));
            startedAt = Clock::now();
            Player player(pulse, std::chrono::milliseconds(envNumber("SENTENCE_PAUSE_MS", 0)));
            if (quotaPercent > 0) quota.emplace(quotaPercent, player.threadID());
            const double pumpBegan = bench::callingThreadCPUSeconds();
            const auto until = Clock::now() + std::chrono::seconds(seconds);
            while (Clock::now() < until) {
                // How long work posted to the recogniser's task thread (its results, its timers) waits to run.
                const auto posted = Clock::now();
                rig.tasks.post([&taskDelays, posted] {
                    std::lock_guard lock(taskDelays.mutex);
                    taskDelays.values.push_back(std::chrono::duration<double>(Clock::now() - posted).count());
                });
                rig.pump(std::chrono::seconds(1));
                peakRSS = std::max(peakRSS, processStatusMiB("VmRSS:"));
            }
            state.counters["pump_cpu_s"] = bench::callingThreadCPUSeconds() - pumpBegan;
            player.stopAndWait();
            played = player.played();
            sentences = player.sentences();
            said = player.said();
        }
        const auto stats = rig.pipeline->perfStats();
        // The session's length: from the start to the stop, which ends the capture.
        state.counters["session_s"] = std::chrono::duration<double>(Clock::now() - startedAt).count();
        // How far the audio handed to the recogniser's feeder trails the session (its start's own wait included): a
        // capture thread starved of CPU falls behind before anything is left waiting for the recogniser.
        if (const auto fed = stats.find("fedAudioSeconds"); fed != stats.end()) {
            state.counters["feeder_behind_s"] = state.counters["session_s"] - fed->second;
        }
        // What recognising cost: the recogniser thread's CPU until the stop, per second of audio it was given (what
        // it skipped not counted), and where the rest of the share went, by thread name.
        const double recogniserCPU = bench::namedThreadsCPUSeconds("Lumenvale.Recog");
        for (const auto& [name, cpu] : bench::cpuSecondsByThreadName()) {
            if (cpu >= 0.05) state.counters["thread_cpu_s:" + name] = cpu;
        }
        runOnMain(rig.main, rig.pipeline->finishDrainingAndStop());
        quota.reset();
        {
            const auto skippedSeconds = stats.find("analyzerInputSkippedSeconds");
            const auto fed = stats.find("fedAudioSeconds");
            const double given = (fed == stats.end() ? 0.0 : fed->second) -
                                 (skippedSeconds == stats.end() ? 0.0 : skippedSeconds->second);
            state.counters["recogniser_cpu_s"] = recogniserCPU;
            state.counters["given_s"] = given;
            state.counters["cpu_per_given_s"] = given > 0 ? recogniserCPU / given : -1.0;
        }
        rig.pump(std::chrono::milliseconds(500));
        spinners.reset();
        niceEveryThread(0);
        {
            // Audio searched more than once (a cut's tail heard again) shows as more searched than given.
            // None when the pool lent another of its decoders here.
            const double searched = bench::searchedSeconds() - searchedBefore;
            state.counters["searched_s"] = searched > 0 ? searched : -1.0;
            state.counters["cpu_per_searched_s"] = searched > 0 ? state.counters["recogniser_cpu_s"] / searched : -1.0;
        }
        // The same work's cost under the same share, the engine alone on one thread, and on a free core: how much of
        // the recogniser's cost per second given is the squeeze's own.
        if (quotaPercent > 0) {
            const double free = onePassCheaperSearchCPU();
            double squeezed = -1;
            {
                CpuQuota alone(quotaPercent, CpuQuota::CallerOnly{});
                squeezed = onePassCheaperSearchCPU();
            }
            state.counters["one_pass_cpu_per_s"] = free;
            state.counters["one_pass_in_quota_cpu_per_s"] = squeezed;
            if (squeezed > 0 && state.counters["cpu_per_searched_s"] > 0) {
                state.counters["searched_per_one_pass_in_quota"] = state.counters["cpu_per_searched_s"] / squeezed;
            }
        }

        lags.report(state, 99);
        lags.report(state, 90);
        {
            std::lock_guard lock(taskDelays.mutex);
            auto& delays = taskDelays.values;
            std::sort(delays.begin(), delays.end());
            state.counters["task_delay_p50_s"] = delays.empty() ? -1.0 : delays[(delays.size() - 1) / 2];
            state.counters["task_delay_max_s"] = delays.empty() ? -1.0 : delays.back();
        }
        const auto heard = engineHearing(rig.backend);
        int whole = 0, wholeLive = 0, looseLive = 0, whole6 = 0, whole15 = 0, stitched = 0, heard6 = 0, heard15 = 0;
        std::vector<double> wholeLags;
        std::size_t liveWords = 0;
        // FINALS_OUT names a file that gets each final's lag and text, to see what the figures count.
        std::ofstream finalsOut;
        if (const char* path = std::getenv("FINALS_OUT")) finalsOut.open(path);
        for (const auto& [lag, text] : lags.finals()) {
            const bool isWhole = isWholeSentence(text, 0.2);
            const bool asHeard = isWholeSentence(text, 0.2, heard) && !isStitched(text);
            heard6 += asHeard && lag <= 6 ? 1 : 0;
            heard15 += asHeard && lag <= 15 ? 1 : 0;
            if (finalsOut) {
                finalsOut << lag << (isWhole ? " whole " : asHeard ? " heard " : " part ") << text << "\n";
            }
            whole += isWhole ? 1 : 0;
            wholeLive += isWhole && lag <= 5 ? 1 : 0;
            whole6 += isWhole && lag <= 6 ? 1 : 0;
            whole15 += isWhole && lag <= 15 ? 1 : 0;
            stitched += isStitched(text) ? 1 : 0;
            if (isWhole) wholeLags.push_back(lag);
            looseLive += lag <= 5 && isWholeSentence(text, 0.4) ? 1 : 0;
            if (lag <= 5) liveWords += testing::lowerCasedWords(text).size();
        }
        state.counters["sentences"] = sentences;
        state.counters["whole_finals"] = whole;
        state.counters["whole_live_5s"] = wholeLive;
        state.counters["live_5s_share"] = sentences > 0 ? static_cast<double>(wholeLive) / sentences : 0.0;
        state.counters["whole40_live_5s"] = looseLive;
        // What a starved machine is judged by: sentences shown whole within 6 s (10 % of a core) and 15 s (5 %) of
        // their end, the finals that joined two sentences, and how late the whole ones came.
        state.counters["whole_6s_share"] = sentences > 0 ? static_cast<double>(whole6) / sentences : 0.0;
        state.counters["whole_15s_share"] = sentences > 0 ? static_cast<double>(whole15) / sentences : 0.0;
        state.counters["stitched_finals"] = stitched;
        // The same against the engine's own hearing of each clip, so that its errors on the words read count not.
        state.counters["heard_whole_6s_share"] = sentences > 0 ? static_cast<double>(heard6) / sentences : 0.0;
        state.counters["heard_whole_15s_share"] = sentences > 0 ? static_cast<double>(heard15) / sentences : 0.0;
        std::sort(wholeLags.begin(), wholeLags.end());
        state.counters["whole_lag_p50_s"] = wholeLags.empty() ? -1.0 : wholeLags[(wholeLags.size() - 1) / 2];
        state.counters["whole_lag_max_s"] = wholeLags.empty() ? -1.0 : wholeLags.back();
        state.counters["words_live_5s"] =
            static_cast<double>(liveWords) / std::max<std::size_t>(1, testing::lowerCasedWords(said).size());
        {
            std::lock_guard feederLock(rig.feeder.mutex);
            state.counters["backlog_max_s"] = rig.feeder.backlogMax;
            state.counters["skip_batch_max_s"] = rig.feeder.batchMax;
            state.counters["backlog_with_batch_max_s"] = rig.feeder.withBatchMax;
            state.counters["held_at_skip_max_s"] = rig.feeder.heldMax;
            state.counters["backlog_after_loading_max_s"] = rig.feeder.afterLoadingMax;
            state.counters["backlog_beyond_held_max_s"] = rig.feeder.beyondHeldMax;
            state.counters["skips"] = rig.feeder.skips;
            state.counters["search_switches"] = rig.feeder.searchSwitches;
        }
        std::lock_guard lock(mutex);
        const auto skipped = stats.find("analyzerInputSkippedSeconds");
        state.counters["skipped_s"] = skipped == stats.end() ? 0.0 : skipped->second;
        state.counters["rss_end_MB"] = processStatusMiB("VmRSS:");
        state.counters["rss_peak_MB"] = peakRSS;
        state.counters["played_s"] = played;
        state.counters["recorded_s"] = recording ? recording->duration : -1.0;
        if (!recording) continue;
        // The refinement hears the whole recording, the stretches the live road skipped too: its word error rate
        // against what was played is the file mode's own when nothing is missing.
        const std::string refined = transcribedText(rig.backend, recording->filePath, 4);
        testing::WordErrorTally words;
        words.add(said, refined);
        state.counters["refined_wer"] = words.percent();
        state.counters["said_words"] = static_cast<double>(words.referenceWords);
    }
}
BENCHMARK(BM_CaptionLagUnderSqueeze)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The recogniser of the live road, timing its input: for every buffer the pipeline feeds it, how many seconds of
// audio it has been fed through that buffer's end and when. A final's end, on the recogniser's clock, then maps to
// the moment its last sample went in, whatever the capture's and the sound server's start-up took.
class FeedClock final : public AudioTranscriber {
public:
    explicit FeedClock(std::shared_ptr<SpeechAnalyzerTranscriber> inner) : inner_(std::move(inner)) {
        inner_->onEvent = [this](ASREvent event) {
            if (onEvent) onEvent(std::move(event));
        };
        inner_->onError = [this](std::exception_ptr error) {
            if (onError) onError(std::move(error));
        };
    }
    Task<void> start(std::string localeIdentifier) override { return inner_->start(std::move(localeIdentifier)); }
    void append(const AudioPCMBuffer& buffer) override {
        inner_->append(buffer);
        std::lock_guard lock(mutex_);
        fedSeconds_ += buffer.duration();
        fed_.emplace_back(fedSeconds_, SystemClock::shared().wallNow());
    }
    void setAudioStartTime(double wallSeconds) override { inner_->setAudioStartTime(wallSeconds); }
    void stop() override { inner_->stop(); }
    Task<void> finishDrainingAndStop() override { return inner_->finishDrainingAndStop(); }
    void requestFinalization(std::string reason) override { inner_->requestFinalization(std::move(reason)); }
    void reset() override { inner_->reset(); }
    std::map<std::string, double> perfStats() const override { return inner_->perfStats(); }

    // When the sample at `wallEnd` (a final's end: the recogniser's epoch plus its audio seconds) was fed.
    std::optional<double> fedAt(double wallEnd) const {
        const double epoch = inner_->engineSnapshot().audioEpoch;
        if (!(epoch > 0)) return std::nullopt;
        const double audio = wallEnd - epoch;
        std::lock_guard lock(mutex_);
        const auto through = std::lower_bound(fed_.begin(), fed_.end(), audio,
                                              [](const auto& entry, double seconds) { return entry.first < seconds; });
        if (through == fed_.end()) return std::nullopt;
        return through->second;
    }

private:
    std::shared_ptr<SpeechAnalyzerTranscriber> inner_;
    mutable std::mutex mutex_;
    double fedSeconds_ = 0;
    std::vector<std::pair<double, double>> fed_;
};

// Lags in seconds, reported as p50, p90 and max under a prefix.
void reportLags(benchmark::State& state, const std::string& prefix, std::vector<double> lags) {
    std::sort(lags.begin(), lags.end());
    const auto at = [&](double q) {
        return lags.empty() ? -1.0 : lags[static_cast<std::size_t>(q * static_cast<double>(lags.size() - 1))];
    };
    state.counters[prefix + "finals"] = static_cast<double>(lags.size());
    state.counters[prefix + "lag_p50_s"] = at(0.5);
    state.counters[prefix + "lag_p90_s"] = at(0.9);
    state.counters[prefix + "lag_max_s"] = lags.empty() ? -1.0 : lags.back();
}

void BM_CaptionLagBesideRefinement(benchmark::State& state) {
    testing::PulseAudioTestServer pulse;
    if (!pulse.ready()) return state.SkipWithError(pulse.error().c_str());
    const int seconds = envNumber("LAG_SECONDS", 240);
    TemporaryFolder folder;
    const auto lecture = folder / "lecture.wav";
    // REFINE_MINUTES=0: no refinement, the lag of the session alone.
    const char* minutes = std::getenv("REFINE_MINUTES");
    const int refineMinutes = minutes != nullptr ? std::atoi(minutes) : 20;
    if (refineMinutes > 0) writeRepeatedClips(lecture, testing::librivoxClips(), 0, 60.0 * refineMinutes);
    for (auto _ : state) {
        std::shared_ptr<FeedClock> feedClock;
        Rig rig(false, [&](const auto& environment) {
            return [&feedClock, environment](const RecognitionOption& option) -> std::shared_ptr<AudioTranscriber> {
                feedClock = std::make_shared<FeedClock>(SpeechAnalyzerTranscriber::make(option.localeIdentifier, environment));
                return feedClock;
            };
        });
        std::atomic<bool> refining = false;
        std::atomic<bool> refined = false;
        std::atomic<double> refineSeconds = 0;
        std::vector<double> alone, beside;  // on the main thread
        std::atomic<int> untimed = 0;
        rig.pipeline->onASREvent = [&](const ASREvent& event) {
            const auto* final = std::get_if<ASREvent::Final>(&event.value);
            if (final == nullptr || !(final->end > 0) || !feedClock) return;
            const auto fed = feedClock->fedAt(final->end);
            if (!fed) {
                ++untimed;
                return;
            }
            rig.main.post([&, fed = *fed] {
                const double lag = SystemClock::shared().wallNow() - fed;
                (refining ? beside : alone).push_back(lag);
            });
        };
        std::map<std::string, double> stats;
        {
            // A sentence at a time, as a person speaks: each final is due once its pause has begun.
            Player player(pulse, std::chrono::milliseconds(1500));
            runOnMain(rig.main, rig.pipeline->start(AudioSource::systemAudio()));
            rig.pump(std::chrono::seconds(seconds / 2));  // the session alone
            std::thread refinement([&] {
                if (refineMinutes <= 0) return;
                refining = true;
                ManualExecutor tasks;
                SpeechAnalyzerFileTranscriber::Environment environment{
                    rig.backend, tasks, ThreadPool::shared(), SystemClock::shared(), {}};
                environment.yieldsToLiveRecognition = true;
                const auto began = Clock::now();
                auto handle = spawn(
                    tasks, SpeechAnalyzerFileTranscriber::transcribe(environment, lecture, "en-US", std::nullopt));
                while (!handle.isDone()) {
                    if (tasks.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                refineSeconds = std::chrono::duration<double>(Clock::now() - began).count();
                refined = true;
                refining = false;
            });
            rig.pump(std::chrono::seconds(seconds - seconds / 2));
            state.counters["refined_while_listening"] = refined ? 1 : 0;
            stats = rig.pipeline->perfStats();
            runOnMain(rig.main, rig.pipeline->finishDrainingAndStop());
            refinement.join();
        }
        rig.pump(std::chrono::milliseconds(500));
        reportLags(state, "alone_", alone);
        reportLags(state, "beside_", beside);
        state.counters["untimed_finals"] = untimed.load();
        const auto skipped = stats.find("analyzerInputSkippedSeconds");
        state.counters["skipped_s"] = skipped == stats.end() ? 0.0 : skipped->second;
        state.counters["refine_s"] = refineSeconds.load();
        state.counters["background_beside_live"] =
            static_cast<double>(PocketSphinxDecoderPool::Background::forThisMachine().besideLive);
    }
}
BENCHMARK(BM_CaptionLagBesideRefinement)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
