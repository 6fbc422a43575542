#pragma once
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "Core/Runtime/Executors/Executor.hpp"
#include "Platform/Translation/TranslationPlatform.hpp"

namespace lumenvale {

// The on-device translator over apertium. A pair is installed when Debian's mode for it exists, supported when
// Debian packages it but it is not installed, unsupported otherwise. Nothing is ever installed or downloaded:
// preparing an installed pair starts its programs and loads its data; preparing any other pair changes nothing.
class ApertiumTranslationPlatform final : public TranslationPlatform {
public:
    struct Options {
        std::filesystem::path dataDirectory = "/usr/share/apertium";
        std::chrono::milliseconds timeout{15'000};  // one translation, including a cold start
        Executor* worker = nullptr;                 // blocking work; the shared thread pool when null
    };

    ApertiumTranslationPlatform();
    explicit ApertiumTranslationPlatform(Options options);

    std::unique_ptr<LanguageAvailability> makeLanguageAvailability() override;
    std::shared_ptr<TranslationSession> makeSession(std::string installedSource, std::string target) override;

    static std::shared_ptr<ApertiumTranslationPlatform> shared();

private:
    Options options_;
};

}  // namespace lumenvale
