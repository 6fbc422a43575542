#pragma once
#include <exception>
#include <functional>
#include <memory>

#include "Core/Runtime/Tasks/Task.hpp"
#include "Platform/Speech/SpeechAnalyzer.hpp"

namespace lumenvale {

// Awaiting the analyser's callback-style calls from a task. Callers put the call into a named local first: a
// temporary callable inside a co_await expression is miscompiled by GCC 12.
using AnalyzerOperation = std::function<void(SpeechAnalyzer::Completion)>;
using AnalyzerOperationWithoutError = std::function<void(std::function<void()>)>;

// Runs one analyser call; answers the error it completed with, null on success.
Task<std::exception_ptr> analyzerCall(AnalyzerOperation call);
// Runs one analyser call that cannot fail, until it completes.
Task<void> analyzerCall(AnalyzerOperationWithoutError call);
// The next element of a result sequence; cancelling the task stops the wait.
Task<SpeechResultStream::Element> nextResult(std::shared_ptr<SpeechResultStream> results);

}  // namespace lumenvale
