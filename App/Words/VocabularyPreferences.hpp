#pragma once
#include <memory>

#include "App/Words/VocabularyDictionaryProvider.hpp"
#include "App/Words/VocabularyProgressLibrary.hpp"
#include "App/Words/VocabularyPronunciationSource.hpp"
#include "Core/Runtime/Events/Published.hpp"
#include "Core/Runtime/Executors/SequenceChecker.hpp"
#include "Core/Runtime/Events/Signal.hpp"
#include "Platform/System/DefaultsStore.hpp"

namespace lumenvale {

// The user's three vocabulary choices: the dictionary a word opens in, the pronunciation played, the library the
// progress figures count against. Each is kept as its text value under its own key of the defaults store.
//
// Loading writes nothing back: a missing key, a value of another kind or a text that names no case gives the
// default and stays as it is in the store until the user chooses. Every set writes, an unchanged value too, and
// announces before the value is stored. Main thread only (the thread that makes it; checked in debug builds).
class VocabularyPreferences {
public:
    static constexpr const char* dictionaryProviderKey = "Vocabulary.defaultDictionaryProvider";
    static constexpr const char* pronunciationSourceKey = "Vocabulary.defaultPronunciationSource";
    static constexpr const char* progressLibraryKey = "Vocabulary.progressLibrary";

    // The shared instance over the process's defaults store; createShared must have run first (start-up).
    static VocabularyPreferences& shared();
    static VocabularyPreferences& createShared(DefaultsStore& defaults);

    // `defaults` must outlive the preferences.
    explicit VocabularyPreferences(DefaultsStore& defaults);
    VocabularyPreferences(const VocabularyPreferences&) = delete;
    VocabularyPreferences& operator=(const VocabularyPreferences&) = delete;

    // Fires once before every set of any choice.
    Signal<>& objectWillChange() { return objectWillChange_; }

    const Published<VocabularyDictionaryProvider, VocabularyPreferences>& dictionaryProvider() const {
        return dictionaryProvider_;
    }
    const Published<VocabularyPronunciationSource, VocabularyPreferences>& pronunciationSource() const {
        return pronunciationSource_;
    }
    const Published<VocabularyProgressLibrary, VocabularyPreferences>& progressLibrary() const {
        return progressLibrary_;
    }

    void setDictionaryProvider(VocabularyDictionaryProvider provider);
    void setPronunciationSource(VocabularyPronunciationSource source);
    void setProgressLibrary(VocabularyProgressLibrary library);

private:
    friend class VocabularyPreferencesSharedTest;
    static std::unique_ptr<VocabularyPreferences>& sharedSlot();

    DefaultsStore& defaults_;
    SequenceChecker sequence_;
    Signal<> objectWillChange_;
    Published<VocabularyDictionaryProvider, VocabularyPreferences> dictionaryProvider_;
    Published<VocabularyPronunciationSource, VocabularyPreferences> pronunciationSource_;
    Published<VocabularyProgressLibrary, VocabularyPreferences> progressLibrary_{VocabularyProgressLibrary::core};
};

}  // namespace lumenvale
