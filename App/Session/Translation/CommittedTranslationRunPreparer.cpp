/*
 * Sorts the settings into three answers: skipped for a disabled backend or while a committed task
 * runs, ready with a run context for the Apertium backend, and blocked with two messages for any
 * other.
 */
#include "App/Session/Translation/CommittedTranslationRunPreparer.hpp"

#include "Core/Text/CoreTranslationCatalog.hpp"
#include "Core/Translation/LocalizedFormat.hpp"
#include "Core/Translation/TranslationSupport.hpp"

namespace lumenvale::CommittedTranslationRunPreparer {

Result prepare(LiveTranslationRuntime& runtime, const LiveTranslationSettingsSnapshot& settings) {
    // An empty Result is a skipped one, by the default of its kind.
    if (TranslationSupport::isDisabledBackend(settings.backend)) return {};
    if (TranslationSupport::isApertiumBackend(settings.backend)) {
        // A running task picks up new units by itself.
        if (runtime.hasCommittedTask()) return {};
        const std::string source(TranslationSupport::defaultSourceLanguage);
        const bool passThrough = TranslationSupport::isSameLanguageTarget(settings.target, source);
        // Called for its effect alone: the unit processor reads the runtime's cachedTranslator and
        // gives up without one. Pass-through units never get that far.
        if (!passThrough) runtime.translator();
        return {Result::Kind::ready, {settings.target, source, passThrough}, {}, {}};
    }
    const std::string name = TranslationSupport::backendDisplayName(settings.backend);
    return {Result::Kind::blocked,
            {},
            localizedFormat(coreLocalized("%@翻译尚未接入"), {name}),
            localizedFormat(coreLocalized("%@翻译尚未接入，请切换到离线翻译。"), {name})};
}

}  // namespace lumenvale::CommittedTranslationRunPreparer
