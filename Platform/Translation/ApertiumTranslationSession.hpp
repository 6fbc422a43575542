#pragma once
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Core/Runtime/Executors/Executor.hpp"
#include "Platform/Translation/ApertiumRunner.hpp"
#include "Platform/Translation/TranslationSession.hpp"

namespace lumenvale {

// One apertium pair. Creating it starts loading the pair in the background; its kept pipelines live as long as
// the session or a call still running on a worker.
class ApertiumTranslationSession final : public TranslationSession {
public:
    // modePath: the pair's mode file, or none when apertium has no such pair.
    ApertiumTranslationSession(std::optional<std::filesystem::path> modePath, std::chrono::milliseconds timeout,
                               Executor& worker);

    Task<bool> isReady() override;
    Task<void> prepareTranslation() override;
    Task<Response> translate(std::string text) override;

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    Executor& worker_;
};

}  // namespace lumenvale
