/*
 * Translates text for one language pair through an ApertiumRunner built from the pair's mode file.
 * The state lives in a Shared block that awaited jobs hold by shared_ptr, so work on the worker
 * can outlast the session. The constructor posts a warm-up; prepareTranslation and translate reach
 * the same runner through installedRunner, and whichever job gets there first builds it. The
 * runner returns failures as values, and throwFailure turns them into exceptions on the worker.
 */
#include "Platform/Translation/ApertiumTranslationSession.hpp"

#include "Core/Runtime/Tasks/CancellationError.hpp"
#include "Core/Runtime/Files/ReadWholeFile.hpp"
#include "Core/Runtime/Tasks/StoppableOffload.hpp"
#include "Platform/Translation/ApertiumCasing.hpp"
#include "Platform/Translation/ApertiumModeFile.hpp"
#include "Platform/Translation/ApertiumStreamFormat.hpp"
#include "Platform/Translation/TranslationError.hpp"

namespace lumenvale {
namespace {

// A file above this limit ends as internalError in installedRunner, while any other read failure
// counts as notInstalled.
constexpr std::uint64_t modeFileSizeLimit = 64 * 1024;

// False without a path. The error_code overload makes a missing or unreachable file answer false
// instead of throwing.
bool isInstalled(const std::optional<std::filesystem::path>& modePath) {
    std::error_code error;
    return modePath && std::filesystem::is_regular_file(*modePath, error);
}

[[noreturn]] void throwFailure(const ApertiumRunner::Failure& failure, std::chrono::milliseconds timeout) {
    switch (failure.kind) {
        case ProcessPipeline::FailureKind::cancelled:
            throw CancellationError();
        case ProcessPipeline::FailureKind::timedOut:
            // Integer division drops the fraction, so a timeout of 12500 ms is reported as 12
            // seconds.
            throw TranslationError(TranslationError::Kind::internalError,
                                   "apertium 在 " + std::to_string(timeout.count() / 1000) + " 秒内没有响应");
        case ProcessPipeline::FailureKind::spawnFailed:
        case ProcessPipeline::FailureKind::exited:
            break;
    }
    throw TranslationError(TranslationError::Kind::internalError, failure.detail);
}

// Also true for empty text. Only these ASCII characters count as blank, so a no-break space is
// treated as text.
bool isBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }

}  // namespace

// modePath and timeout are set before the first job is posted and only read afterwards, so they
// need no lock; the mutex guards runner.
struct ApertiumTranslationSession::Shared {
    std::optional<std::filesystem::path> modePath;
    std::chrono::milliseconds timeout;
    std::mutex mutex;
    std::shared_ptr<ApertiumRunner> runner;

    // The pair's runner, built from its mode file on first use.
    std::shared_ptr<ApertiumRunner> installedRunner() {
        // Held through reading and parsing, so concurrent first calls build one runner. A throw
        // leaves runner empty, and the next call reads the file again.
        std::lock_guard lock(mutex);
        if (runner) return runner;
        if (!modePath) throw TranslationError(TranslationError::Kind::unsupportedLanguagePairing);
        std::string text;
        if (auto failure = readWholeFile(*modePath, modeFileSizeLimit, text)) {
            if (failure->kind == ReadFileError::Kind::tooLarge) {
                throw TranslationError(TranslationError::Kind::internalError,
                                       "mode file too large: " + modePath->string());
            }
            throw TranslationError(TranslationError::Kind::notInstalled, modePath->string());
        }
        auto parsed = ApertiumModeFile::parse(text, "-n");
        if (auto* parseError = std::get_if<ApertiumModeFile::ParseError>(&parsed)) {
            throw TranslationError(TranslationError::Kind::internalError,
                                   modePath->string() + ": " + parseError->message);
        }
        runner = std::make_shared<ApertiumRunner>(std::get<std::vector<ApertiumModeFile::Stage>>(std::move(parsed)),
                                                  timeout);
        return runner;
    }
};

ApertiumTranslationSession::ApertiumTranslationSession(std::optional<std::filesystem::path> modePath,
                                                       std::chrono::milliseconds timeout, Executor& worker)
    : shared_(std::make_shared<Shared>()), worker_(worker) {
    shared_->modePath = std::move(modePath);
    shared_->timeout = timeout;
    // Starting the programs and loading their data is the slow part; begin it now, off the caller's thread, so
    // the first sentence does not wait for it. Failures surface on the first real call instead.
    worker_.post([weak = std::weak_ptr<Shared>(shared_)] {
        // The job holds only a weak reference, so a session dropped before it runs starts nothing.
        // Once lock succeeds, shared keeps the state alive until warmUp returns.
        const auto shared = weak.lock();
        if (!shared || !isInstalled(shared->modePath)) return;
        try {
            shared->installedRunner()->warmUp();
        } catch (const TranslationError&) {
        }
    });
}

Task<bool> ApertiumTranslationSession::isReady() {
    // The file check runs on the worker because it touches the file system. It starts no programs,
    // so true does not mean the runner is warm.
    auto check = [shared = shared_] { return isInstalled(shared->modePath); };
    co_return co_await offload(worker_, std::move(check));
}

Task<void> ApertiumTranslationSession::prepareTranslation() {
    auto prepare = [shared = shared_](std::stop_token stop) {
        // Resources that are not installed cannot be fetched here; the pair simply stays not ready.
        if (!isInstalled(shared->modePath)) return;
        const auto runner = shared->installedRunner();
        if (auto failure = runner->warmUp(stop)) throwFailure(*failure, shared->timeout);
    };
    co_await offloadStoppable(worker_, std::move(prepare));
}

Task<TranslationSession::Response> ApertiumTranslationSession::translate(std::string text) {
    // Checked before offloading, so blank text never reaches the worker or builds a runner.
    if (isBlank(text)) throw TranslationError(TranslationError::Kind::nothingToTranslate);
    // The job takes its own copy of text, because the original is moved into the Response below.
    auto run = [shared = shared_, text](std::stop_token stop) {
        const auto runner = shared->installedRunner();
        auto result = runner->translate(text, stop);
        if (auto* failure = std::get_if<ApertiumRunner::Failure>(&result)) throwFailure(*failure, shared->timeout);
        return ApertiumCasing::asWritten(text, ApertiumStreamFormat::asWritten(std::get<std::string>(result)));
    };
    auto translated = co_await offloadStoppable(worker_, std::move(run));
    co_return Response{std::move(text), std::move(translated)};
}

}  // namespace lumenvale
