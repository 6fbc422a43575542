#pragma once
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "App/Translation/Translator.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Platform/Translation/LanguageAvailability.hpp"
#include "Platform/Translation/TranslationPlatform.hpp"
#include "Platform/Translation/TranslationSession.hpp"

namespace lumenvale {

// The translator over the device's translation platform. Its state is confined to the executor it is given:
// every call hops there, so callers on other executors are safe. Calls interleave at their suspension points,
// as an actor's do. A running call keeps the translator alive, so dropping the last holder mid-call is safe.
// Each instance has its own sessions and caches; there is no shared one.
class ApertiumTranslator final : public Translator, public std::enable_shared_from_this<ApertiumTranslator> {
public:
    static std::shared_ptr<ApertiumTranslator> make(Executor& executor, std::shared_ptr<TranslationPlatform> platform);

    Task<TranslationAvailabilityStatus> availabilityStatus(std::string source, std::string target) override;
    Task<void> prepareLanguages(std::string source, std::string target) override;
    Task<void> rebuildLanguagePair(std::string source, std::string target) override;
    Task<std::string> translate(std::string text, std::string source, std::string target) override;

private:
    using Self = std::shared_ptr<ApertiumTranslator>;
    ApertiumTranslator(Executor& executor, std::shared_ptr<TranslationPlatform> platform);

    template <class T>
    static Task<T> onExecutor(Self self, Task<T> work);

    static Task<TranslationAvailabilityStatus> availabilityStatusHere(Self self, std::string source,
                                                                      std::string target);
    static Task<void> prepareLanguagesHere(Self self, std::string source, std::string target);
    static Task<void> rebuildLanguagePairHere(Self self, std::string source, std::string target);
    static Task<std::string> translateHere(Self self, std::string text, std::string source, std::string target);

    std::shared_ptr<TranslationSession> translationSession(const std::string& sourceIdentifier,
                                                           const std::string& targetIdentifier, const std::string& key);
    std::exception_ptr mappedTranslationError(const std::exception_ptr& error, const std::string& source,
                                              const std::string& target, const std::string& key);

    Executor& executor_;
    std::shared_ptr<TranslationPlatform> platform_;
    std::map<std::string, std::shared_ptr<TranslationSession>> sessions_;
    std::set<std::string> preparedPairs_;
    std::map<std::string, TranslationAvailabilityStatus> availabilityCache_;
    std::unique_ptr<LanguageAvailability> availability_;
};

}  // namespace lumenvale
