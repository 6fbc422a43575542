/*
 * Maps the user's settings to the caption engine's configuration and builds the engine around
 * callbacks that repeat the mapping on each call. Settings, clock and timers are borrowed, not
 * owned.
 */
#include "App/Session/Recognition/LiveCaptionCoreFactory.hpp"

#include "Core/Caption/ModelCatalog.hpp"

namespace lumenvale::LiveCaptionCoreFactory {

CaptionCore::Config config(const AppSettings& settings) {
    CaptionCore::Config config;
    config.segment = settings.sentenceSegmentation.get();
    config.freeze = settings.trueFreeze.get();
    // The user's clause-level setting feeds only the soft level two lines down; the hard level is
    // fixed here.
    config.clauseLevel = false;
    config.softClauseLevel = settings.clauseLevelSegmentation.get();
    config.freezeStableSeconds = settings.freezeStableSeconds.get();
    config.duplicateCommitWindowSeconds = settings.duplicateCommitWindowSeconds.get();
    config.softCaptionEnabled = settings.softCaptionEnabled.get();
    config.softCaptionStableSeconds = settings.softCaptionStableSeconds.get();
    config.earlyCutSelfSegmenting = false;
    return config;
}

EngineCapabilities capabilities(const AppSettings& settings) {
    if (auto option = ModelCatalog::recognitionOption(settings.selectedRecognitionOptionID.get()))
        return option->capabilities();
    return EngineCapabilities{};
}

std::unique_ptr<CaptionCore> make(const AppSettings& settings, TimerService& timers, const Clock& clock) {
    // The lambdas capture references on purpose: a copy would pin the engine to the settings as
    // they were when it was made.
    return std::make_unique<CaptionCore>([&settings] { return config(settings); },
                                         [&settings] { return capabilities(settings); },
                                         [&clock] { return clock.wallNow(); }, CaptionCore::scheduler(timers));
}

}  // namespace lumenvale::LiveCaptionCoreFactory
