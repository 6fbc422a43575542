/*
 * Holds the user's mastered and favourite words and the built-in core list, and keeps the first
 * two in a JSON file. Loading normalizes every list, so later lookups compare plain strings. A
 * change replaces the published list, then encodes both lists and leaves the text for the writer,
 * which saves the newest one. A file that could not be read is marked at load and moved aside
 * before the first write, so that its content is not overwritten. The shared store is made on
 * first use or filled by a background load, whichever comes first.
 */
#include "App/Words/VocabularyStore.hpp"

#include <algorithm>
#include <unordered_set>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "Core/Log/LumenvaleLog.hpp"
#include "Core/Log/LumenvalePaths.hpp"
#include "Core/Runtime/Files/AtomicWrite.hpp"
#include "Core/Runtime/Json/Json.hpp"
#include "Core/Runtime/Files/ReadWholeFile.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Core/Text/WallClockText.hpp"

namespace lumenvale {

namespace {

// Ten thousand words make a few hundred kilobytes; anything this large is not ours. Nothing larger is written
// either: the next start could not read it.
constexpr std::uint64_t kMaximumFileSize = 8u << 20;

// Covers tab to carriage return, next line (U+0085) and the Unicode separator categories, so the
// no-break space U+00A0 and the ideographic space U+3000 are trimmed too.
bool isSpaceOrNewline(UChar32 c) {
    return c == 0x09 || (c >= 0x0A && c <= 0x0D) || c == 0x85 || (U_GET_GC_MASK(c) & U_GC_Z_MASK) != 0;
}

std::string utcStamp() { return WallClockText::utc(SystemClock::shared().wallNow(), "%Y%m%dT%H%M%SZ"); }

std::optional<VocabularyStore::WordList> stringArray(const nlohmann::json& object, std::string_view key) {
    return Json::decodeRecord([&] {
        VocabularyStore::WordList words;
        for (const auto& element : Json::requireArray(object, key)) words.push_back(Json::asString(element, key));
        return words;
    });
}

struct Payload {
    VocabularyStore::WordList mastered;
    VocabularyStore::WordList favorites;
};

// If either list fails to decode, the whole payload is none; load() then treats the file as
// unreadable instead of keeping half of it.
std::optional<Payload> decodePayload(std::string_view bytes) {
    const auto document = Json::parse(bytes);
    if (!document || !document->is_object()) return std::nullopt;
    auto mastered = stringArray(*document, "masteredWords");
    auto favorites = stringArray(*document, "favoriteWords");
    if (!mastered || !favorites) return std::nullopt;
    return Payload{std::move(*mastered), std::move(*favorites)};
}

// The older file holds favourites only, under "words".
std::optional<VocabularyStore::WordList> decodeLegacy(std::string_view bytes) {
    const auto document = Json::parse(bytes);
    if (!document || !document->is_object()) return std::nullopt;
    return stringArray(*document, "words");
}

}  // namespace

VocabularyStore::Options VocabularyStore::Options::standard(VocabularyStoreResourceSource resources) {
    const auto base = LumenvalePaths::appSupportBase();
    return {base / "Vocabulary.json", base / "HistoryWordFavorites.json", std::move(resources)};
}

namespace {

VocabularyStoreResourceSource& standardResources() {
    static VocabularyStoreResourceSource resources;
    return resources;
}

}  // namespace

// The slot has no lock, so it has to be used from the main executor's thread.
std::unique_ptr<VocabularyStore>& VocabularyStore::sharedSlot() {
    static std::unique_ptr<VocabularyStore> store;
    return store;
}

// If the background load has not delivered yet, this reads the files on the calling thread.
VocabularyStore& VocabularyStore::shared() {
    auto& store = sharedSlot();
    if (!store) store = std::make_unique<VocabularyStore>(Options::standard(standardResources()));
    return *store;
}

// Options copy the source when they are made, so this affects only loads started afterwards.
void VocabularyStore::setStandardResources(VocabularyStoreResourceSource resources) {
    standardResources() = std::move(resources);
}

// Reading and parsing run on the worker; the store itself is built on the main executor. Both
// executors are used by reference, and mainExecutor must still exist when the worker's task ends.
void VocabularyStore::loadSharedInBackground(Executor& worker, Executor& mainExecutor) {
    worker.post([&mainExecutor, options = Options::standard(standardResources())]() mutable {
        auto loaded = std::make_shared<Loaded>(load(options));
        mainExecutor.post([options = std::move(options), loaded]() mutable {
            auto& store = sharedSlot();
            // shared() may have made a store in the meantime. That one stays, as others may hold
            // references to it, and the loaded data is dropped.
            if (!store) store = std::make_unique<VocabularyStore>(std::move(options), std::move(*loaded));
        });
    });
}

void VocabularyStore::flushShared() {
    // Does not create a store: without one there is nothing to write.
    if (auto& store = sharedSlot()) store->flush();
}

VocabularyStore::Loaded VocabularyStore::load(const Options& options) {
    Loaded loaded;
    std::error_code error;
    // symlink_status does not follow links, so a dangling link still counts as an existing file
    // and is not mistaken for a first start.
    loaded.fileExists = std::filesystem::exists(std::filesystem::symlink_status(options.fileURL, error));
    std::optional<Payload> payload;
    if (loaded.fileExists) {
        std::string bytes;
        // This overload returns an error, so a false result means the bytes were read. A failed
        // read and a failed decode both leave payload empty and mark the file undecodable.
        if (!readWholeFile(options.fileURL, kMaximumFileSize, bytes)) payload = decodePayload(bytes);
        loaded.fileUndecodable = !payload;
    }
    if (payload) {
        loaded.masteredWords = normalizedWords(payload->mastered);
        loaded.favoriteWords = normalizedWords(payload->favorites);
    } else if (auto bytes = readWholeFile(options.legacyFavoritesURL, kMaximumFileSize)) {
        if (auto words = decodeLegacy(*bytes)) loaded.favoriteWords = normalizedWords(*words);
    }
    loaded.coreWords = loadCoreWords(options.resources);
    return loaded;
}

// Tries the resource in its folder, then by its bare name. With no source, no resource or invalid
// UTF-8 the core list is empty.
VocabularyStore::WordList VocabularyStore::loadCoreWords(const VocabularyStoreResourceSource& resources) {
    if (!resources) return {};
    auto text = resources("Vocabulary/core-5000.txt");
    if (!text) text = resources("core-5000.txt");
    if (!text || !UnicodeText::isValidUtf8(*text)) return {};
    WordList lines;
    std::size_t start = 0;
    // "a\nb" gives "a" and "b"; a closing newline adds one empty line. normalizedWords drops blank
    // lines and trims the "\r" of Windows line ends.
    while (start <= text->size()) {
        std::size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        lines.push_back(text->substr(start, end - start));
        start = end + 1;
    }
    return normalizedWords(lines);
}

// options is copied, not moved, because load(options) reads it within the same argument list,
// whose evaluation order is not fixed.
VocabularyStore::VocabularyStore(Options options) : VocabularyStore(options, load(options)) {}

VocabularyStore::VocabularyStore(Options options, Loaded loaded)
    : masteredWords(std::move(loaded.masteredWords)),
      favoriteWords(std::move(loaded.favoriteWords)),
      coreWords(std::move(loaded.coreWords)),
      options_(std::move(options)),
      setAsideBeforeWriting_(loaded.fileUndecodable) {
    // With data from load() this means favourites taken over from the older file. If a main file
    // exists but could not be read, nothing is written until the lists change.
    if (!loaded.fileExists && (!masteredWords.get().empty() || !favoriteWords.get().empty())) save();
}

// Writer tasks reach the members through `this`, so the writer is closed here, while they are all
// still alive.
VocabularyStore::~VocabularyStore() { writer_.close(); }

// Returns a view into the argument, which must outlive it: " Apple\n" gives "Apple". Whole code
// points are stepped over from both ends.
std::string_view VocabularyStore::trimmedWord(std::string_view word) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(word.data());
    const auto length = static_cast<int32_t>(word.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c = 0;
        U8_NEXT(bytes, next, length, c);
        // The ICU macro gives a negative value for malformed UTF-8; trimming stops there and the
        // bytes are kept.
        if (c < 0 || !isSpaceOrNewline(c)) break;
        start = next;
    }
    int32_t end = length;
    while (end > start) {
        int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(bytes, start, previous, c);
        if (c < 0 || !isSpaceOrNewline(c)) break;
        end = previous;
    }
    if (end <= start) return {};
    return word.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

std::string VocabularyStore::normalizedWord(std::string_view word) {
    const std::string_view trimmed = trimmedWord(word);
    return trimmed.empty() ? std::string() : UnicodeText::lowercased(trimmed);
}

// The first occurrence keeps its place: "Apple", " apple", "Pear" becomes "apple", "pear".
VocabularyStore::WordList VocabularyStore::normalizedWords(const WordList& words) {
    WordList kept;
    kept.reserve(words.size());
    std::unordered_set<std::string> seen;
    for (const auto& word : words) {
        auto normalized = normalizedWord(word);
        if (normalized.empty() || !seen.insert(normalized).second) continue;
        kept.push_back(std::move(normalized));
    }
    return kept;
}

// The list holds normalized words, so normalizing the argument is enough for "APPLE " to find
// "apple".
bool VocabularyStore::isMastered(std::string_view word) const {
    const auto normalized = normalizedWord(word);
    const auto& list = masteredWords.get();
    return !normalized.empty() && std::find(list.begin(), list.end(), normalized) != list.end();
}

bool VocabularyStore::isFavorite(std::string_view word) const {
    const auto normalized = normalizedWord(word);
    const auto& list = favoriteWords.get();
    return !normalized.empty() && std::find(list.begin(), list.end(), normalized) != list.end();
}

// Returns false and saves nothing for a blank word or one already listed, which also keeps its
// position. A new word goes to the front.
bool VocabularyStore::insertFirst(Published<WordList, VocabularyStore>& list, std::string_view word) {
    auto normalized = normalizedWord(word);
    const auto& current = list.get();
    if (normalized.empty() || std::find(current.begin(), current.end(), normalized) != current.end()) return false;
    WordList changed;
    changed.reserve(current.size() + 1);
    changed.push_back(std::move(normalized));
    changed.insert(changed.end(), current.begin(), current.end());
    // The list is set before save(), which reads both lists back from their published values.
    list.set(std::move(changed));
    save();
    return true;
}

// A word that is not listed still sets the unchanged list and saves.
void VocabularyStore::removeAll(Published<WordList, VocabularyStore>& list, std::string_view word) {
    const auto normalized = normalizedWord(word);
    if (normalized.empty()) return;
    WordList changed = list.get();
    changed.erase(std::remove(changed.begin(), changed.end(), normalized), changed.end());
    list.set(std::move(changed));
    save();
}

bool VocabularyStore::markMastered(std::string_view word) { return insertFirst(masteredWords, word); }
void VocabularyStore::addFavorite(std::string_view word) { insertFirst(favoriteWords, word); }
void VocabularyStore::removeMastered(std::string_view word) { removeAll(masteredWords, word); }
void VocabularyStore::removeFavorite(std::string_view word) { removeAll(favoriteWords, word); }

// Encoding happens on the calling thread, so the writer gets finished text and never reads the
// published lists.
void VocabularyStore::save() {
    const nlohmann::json payload = {{"masteredWords", masteredWords.get()}, {"favoriteWords", favoriteWords.get()}};
    auto text = Json::encodePrettySorted(payload, JsonOptions{.escapeSlashes = true});
    if (!text) return;
    bool scheduled = false;
    {
        std::lock_guard lock(pendingMutex_);
        // Text still waiting means a task is already queued and will pick up the newer text. Three
        // changes before the writer runs lead to one write, holding the third.
        scheduled = pendingText_.has_value();
        pendingText_ = std::move(*text);
    }
    if (!scheduled) writer_.async([this] { writePending(); });
}

void VocabularyStore::writePending() {
    std::string text;
    {
        std::lock_guard lock(pendingMutex_);
        if (!pendingText_) return;
        text = std::move(*pendingText_);
        // Moving out of the string leaves the optional engaged; without the reset the next save()
        // would believe a task is queued and schedule none.
        pendingText_.reset();
    }
    const auto& path = options_.fileURL;
    // The limit is 8 << 20 = 8388608 bytes, the same as for reading. The pending text is already
    // taken, so after this or a later failure nothing is retried until the next save().
    if (text.size() > kMaximumFileSize) {
        LumenvaleLog::app().error([&] { return "Vocabulary save refused: the list would not read back"; });
        return;
    }
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
        LumenvaleLog::app().error([&] { return "Vocabulary save failed: " + error.message(); });
        return;
    }
    if (setAsideBeforeWriting_ && !setAsideUnreadableFile()) return;
    if (const auto failure = atomicWrite(path, text)) {
        LumenvaleLog::app().error([&] { return "Vocabulary save failed: " + failure->message; });
    }
}

// True means the path is free to be written. False leaves the old file in place and the flag set,
// so the next write tries again.
bool VocabularyStore::setAsideUnreadableFile() {
    const auto& path = options_.fileURL;
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
        setAsideBeforeWriting_ = false;
        return true;
    }
    // Someone may have mended it since it was read; a file that decodes is never moved.
    std::string bytes;
    if (!readWholeFile(path, kMaximumFileSize, bytes) && decodePayload(bytes)) {
        setAsideBeforeWriting_ = false;
        return true;
    }
    const std::string base = path.filename().string() + ".unreadable-" + utcStamp();
    std::filesystem::path target = path.parent_path() / base;
    // The stamp is only good to the second and a POSIX rename replaces an existing target, so a
    // free name is looked for: the plain name first, then with "-2", "-3" and so on.
    for (int attempt = 2; std::filesystem::exists(std::filesystem::symlink_status(target, error)); ++attempt) {
        target = path.parent_path() / (base + "-" + std::to_string(attempt));
    }
    std::filesystem::rename(path, target, error);
    if (error) {
        LumenvaleLog::app().error([&] {
            return "Vocabulary save failed: the unreadable " + path.string() + " could not be moved aside (" +
                   error.message() + ")";
        });
        return false;
    }
    setAsideBeforeWriting_ = false;
    LumenvaleLog::app().error(
        [&] { return "Vocabulary file " + path.string() + " could not be read; moved to " + target.string(); });
    return true;
}

// Waits for an empty job, relying on the writer to run its jobs in order: once it has run, the
// writes queued before it are done.
void VocabularyStore::flush() {
    writer_.sync([] {});
}

}  // namespace lumenvale
