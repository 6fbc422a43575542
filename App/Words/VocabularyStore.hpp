#pragma once
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Words/VocabularyStoreResourceSource.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Events/Published.hpp"
#include "Core/Runtime/Executors/SerialQueue.hpp"

namespace lumenvale {

// The user's vocabulary: mastered words and favourite words (newest first), kept in Vocabulary.json, and the
// read-only core word list shipped with the application. Words are stored normalised: trimmed and lower-cased.
//
// Lives on the GUI thread. The GUI thread never waits on the disk: a change takes effect at once and its snapshot
// is written on the store's own serial queue, in call order; flush() waits for those writes (tests, quit).
//
// A Vocabulary.json that does not decode is not overwritten: before the first write it is moved aside as
// "Vocabulary.json.unreadable-<UTC stamp>" and the move is logged.
class VocabularyStore {
public:
    using WordList = std::vector<std::string>;

    struct Options {
        std::filesystem::path fileURL;             // Vocabulary.json, read and written
        std::filesystem::path legacyFavoritesURL;  // HistoryWordFavorites.json, only read
        VocabularyStoreResourceSource resources;   // holds the core list; none: an empty core list

        // Both files directly under the application-support base.
        static Options standard(VocabularyStoreResourceSource resources);
    };

    // What loading read, before anything is written.
    struct Loaded {
        WordList masteredWords;
        WordList favoriteWords;
        WordList coreWords;
        bool fileExists = false;       // something is at fileURL
        bool fileUndecodable = false;  // ...and it does not decode
    };

    // The shared store: the one installed at start-up, or, when used before that, one loaded in place with the
    // resources given to setStandardResources(). GUI thread only.
    static VocabularyStore& shared();
    // Where shared() finds the core list. Set once, at start-up, before the first use.
    static void setStandardResources(VocabularyStoreResourceSource resources);
    // Reads the files on `worker`, then makes the shared store from what was read on `mainExecutor`, unless a use
    // made one in the meantime (that one stays, and nothing of this load is written).
    static void loadSharedInBackground(Executor& worker, Executor& mainExecutor);
    // Waits for the shared store's pending writes (at quit); nothing when no shared store was made.
    static void flushShared();

    // Reads both files and the core list. Blocks on the disk; any thread.
    static Loaded load(const Options& options);

    // Loads in place.
    explicit VocabularyStore(Options options);
    VocabularyStore(Options options, Loaded loaded);
    // Writes what is still pending.
    ~VocabularyStore();
    VocabularyStore(const VocabularyStore&) = delete;
    VocabularyStore& operator=(const VocabularyStore&) = delete;

    Published<WordList, VocabularyStore> masteredWords;
    Published<WordList, VocabularyStore> favoriteWords;
    Published<WordList, VocabularyStore> coreWords;

    const std::filesystem::path& fileURL() const { return options_.fileURL; }
    const std::filesystem::path& legacyFavoritesURL() const { return options_.legacyFavoritesURL; }

    bool isMastered(std::string_view word) const;
    bool isFavorite(std::string_view word) const;
    // False when the word is empty or already mastered; otherwise it goes first and is saved.
    bool markMastered(std::string_view word);
    void addFavorite(std::string_view word);
    // Removes every equal entry and saves, also when there was none; an empty word does nothing.
    void removeMastered(std::string_view word);
    void removeFavorite(std::string_view word);

    // Returns when every earlier change is on disk (or its failure logged).
    void flush();

    // Without white space and newlines at either end; letter case unchanged.
    static std::string_view trimmedWord(std::string_view word);
    // Trimmed of white space and newlines, lower-cased independently of locale; empty means no word.
    static std::string normalizedWord(std::string_view word);
    // Each normalised; empty words and repeats dropped, first occurrence kept.
    static WordList normalizedWords(const WordList& words);

private:
    friend class VocabularyStoreSharedTest;  // empties the shared slot around each of its tests

    static std::unique_ptr<VocabularyStore>& sharedSlot();
    static WordList loadCoreWords(const VocabularyStoreResourceSource& resources);

    bool insertFirst(Published<WordList, VocabularyStore>& list, std::string_view word);
    void removeAll(Published<WordList, VocabularyStore>& list, std::string_view word);
    void save();
    void writePending();
    // Moves an undecodable Vocabulary.json out of the way; false when it is still in the way.
    bool setAsideUnreadableFile();

    const Options options_;
    // Written only on the writer queue after construction.
    bool setAsideBeforeWriting_ = false;

    std::mutex pendingMutex_;
    std::optional<std::string> pendingText_;
    SerialQueue writer_{"Lumenvale.Vocabulary.writer"};
};

}  // namespace lumenvale
