/*
 * Hands the same data directory and worker to the availability check and to the sessions, so both
 * look for a pair's mode file in the same place.
 */
#include "Platform/Translation/ApertiumTranslationPlatform.hpp"

#include "Core/Runtime/Executors/ThreadPool.hpp"
#include "Platform/Translation/ApertiumLanguageAvailability.hpp"
#include "Platform/Translation/ApertiumTranslationSession.hpp"

namespace lumenvale {

ApertiumTranslationPlatform::ApertiumTranslationPlatform() : ApertiumTranslationPlatform(Options{}) {}

ApertiumTranslationPlatform::ApertiumTranslationPlatform(Options options) : options_(std::move(options)) {
    // Filled in once here, so the methods below can dereference the pointer without a check.
    if (!options_.worker) options_.worker = &ThreadPool::shared();
}

std::unique_ptr<LanguageAvailability> ApertiumTranslationPlatform::makeLanguageAvailability() {
    return std::make_unique<ApertiumLanguageAvailability>(options_.dataDirectory, *options_.worker);
}

std::shared_ptr<TranslationSession> ApertiumTranslationPlatform::makeSession(std::string installedSource,
                                                                             std::string target) {
    // A pair outside the table still gets a session, which is given an empty path.
    return std::make_shared<ApertiumTranslationSession>(
        ApertiumLanguageAvailability::modePath(options_.dataDirectory, installedSource, target), options_.timeout,
        *options_.worker);
}

std::shared_ptr<ApertiumTranslationPlatform> ApertiumTranslationPlatform::shared() {
    // A local static is initialised once even when threads race to the first call; this instance
    // uses the default options.
    static const auto platform = std::make_shared<ApertiumTranslationPlatform>();
    return platform;
}

}  // namespace lumenvale
