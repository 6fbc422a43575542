/*
 * Adapts callback-style analyser calls to awaitable tasks by handing awaitCompletion a function
 * that starts the call and passes on its callback.
 */
#include "App/Speech/AnalyzerCall.hpp"

#include <utility>

#include "Core/Runtime/Tasks/AwaitCompletion.hpp"

namespace lumenvale {

Task<std::exception_ptr> analyzerCall(AnalyzerOperation call) {
    co_return co_await awaitCompletion<std::exception_ptr>(std::move(call));
}

Task<void> analyzerCall(AnalyzerOperationWithoutError call) {
    // This completion carries no value, so the wrapper delivers a `true` that is then ignored.
    std::function<void(std::function<void(bool)>)> begin = [call = std::move(call)](auto done) {
        call([done] { done(true); });
    };
    co_await awaitCompletion<bool>(std::move(begin));
}

Task<SpeechResultStream::Element> nextResult(std::shared_ptr<SpeechResultStream> results) {
    // Both callables hold the shared pointer, so the stream outlives the wait and can still be
    // told to cancel it.
    std::function<void(std::function<void(SpeechResultStream::Element)>)> next = [results](auto deliver) {
        results->next(std::move(deliver));
    };
    std::function<void()> stopWaiting = [results] { results->cancelWaiter(); };
    co_return co_await awaitCompletion<SpeechResultStream::Element>(std::move(next), std::move(stopWaiting));
}

}  // namespace lumenvale
