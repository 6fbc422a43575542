/*
 * Keeps the user's vocabulary choices in memory and mirrors each change into the defaults store as
 * text. Construction reads the dictionary and the pronunciation through one helper that falls back
 * to a default, and each setter announces, changes the published value and then stores it. One
 * process-wide instance lives in a slot that createShared fills and shared only reads.
 */
#include "App/Words/VocabularyPreferences.hpp"

#include <stdexcept>
#include <string>

namespace lumenvale {
namespace {

// The value is used only if it exists, is text and parses: a stored "youdaoUK" gives that case,
// while a number or an unknown word gives the fallback.
template <class T, class FromString>
T storedChoice(const DefaultsStore& defaults, const char* key, T fallback, FromString fromString) {
    const auto stored = defaults.value(key);
    const auto text = stored ? stored->asText() : std::nullopt;
    if (!text) return fallback;
    return fromString(*text).value_or(fallback);
}

}  // namespace

std::unique_ptr<VocabularyPreferences>& VocabularyPreferences::sharedSlot() {
    static std::unique_ptr<VocabularyPreferences> instance;
    return instance;
}

VocabularyPreferences& VocabularyPreferences::shared() {
    auto& instance = sharedSlot();
    // There is no DefaultsStore at hand here to build an instance from, so an early call throws.
    if (!instance) {
        throw std::logic_error("VocabularyPreferences::shared() used before VocabularyPreferences::createShared()");
    }
    return *instance;
}

VocabularyPreferences& VocabularyPreferences::createShared(DefaultsStore& defaults) {
    auto& instance = sharedSlot();
    // Replacing the instance would leave references handed out earlier dangling.
    if (instance) throw std::logic_error("VocabularyPreferences::createShared() called twice");
    instance = std::make_unique<VocabularyPreferences>(defaults);
    return *instance;
}

VocabularyPreferences::VocabularyPreferences(DefaultsStore& defaults)
    : defaults_(defaults),
      dictionaryProvider_(storedChoice(defaults, dictionaryProviderKey,
                                       VocabularyDictionaryProvider::youdaoEnglishChinese,
                                       vocabularyDictionaryProviderFromString)),
      pronunciationSource_(storedChoice(defaults, pronunciationSourceKey, VocabularyPronunciationSource::youdaoUS,
                                        vocabularyPronunciationSourceFromString)) {
    // The progress library is the core list whatever its key holds: there is no other.
}

// The order matters to listeners: during objectWillChange both the published value and the store
// still hold the old choice. The other setters follow the same order.
void VocabularyPreferences::setDictionaryProvider(VocabularyDictionaryProvider provider) {
    sequence_.check();
    objectWillChange_.send();
    dictionaryProvider_.set(provider);
    defaults_.set(dictionaryProviderKey, std::string(toString(provider)));
}

void VocabularyPreferences::setPronunciationSource(VocabularyPronunciationSource source) {
    sequence_.check();
    objectWillChange_.send();
    pronunciationSource_.set(source);
    defaults_.set(pronunciationSourceKey, std::string(toString(source)));
}

void VocabularyPreferences::setProgressLibrary(VocabularyProgressLibrary library) {
    sequence_.check();
    objectWillChange_.send();
    progressLibrary_.set(library);
    defaults_.set(progressLibraryKey, std::string(toString(library)));
}

}  // namespace lumenvale
