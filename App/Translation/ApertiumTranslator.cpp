/*
 * Translates text through platform sessions and keeps track of which language pairs are ready. The
 * public calls pass their work to onExecutor(), so the prepared pairs, cached statuses and
 * sessions are used on one executor. A translation first makes sure its pair is prepared, which
 * means asking for its availability, obtaining a session and letting that session prepare itself.
 * Failures come back as TranslatorError, and some of them also drop the stored state of the pair
 * so that a later call starts over.
 */
#include "App/Translation/ApertiumTranslator.hpp"

#include "App/Translation/TranslatorError.hpp"
#include "Core/Runtime/Tasks/ScopedCancellationCallback.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Translation/TranslationSupport.hpp"
#include "Platform/Translation/TranslationError.hpp"

namespace lumenvale {
namespace {

// Trims white space and newlines (ASCII and the Unicode blanks captions carry) from both ends.
std::string trimmed(const std::string& text) {
    // Tells whether a blank starts at byte `at` and, if so, sets `length` to its size in bytes.
    // `length` keeps its old value when the answer is no.
    auto isBlankAt = [&](size_t at, size_t& length) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c == ' ' || (c >= '\t' && c <= '\r')) {
            length = 1;
            return true;
        }
        // U+00A0, U+3000 and U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+0085, U+1680
        static const char* const wide[] = {"\u00A0", "\u3000", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004",
                                           "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A", "\u2028",
                                           "\u2029", "\u202F", "\u205F", "\u0085", "\u1680"};
        for (const char* blank : wide) {
            const std::string_view candidate(blank);
            // The comparison is by UTF-8 bytes. Near the end of the text fewer bytes are left than
            // the candidate has, and that simply does not match.
            if (text.compare(at, candidate.size(), candidate) == 0) {
                length = candidate.size();
                return true;
            }
        }
        return false;
    };
    size_t begin = 0;
    size_t length = 0;
    while (begin < text.size() && isBlankAt(begin, length)) begin += length;
    size_t end = text.size();
    // For "hi" followed by U+3000, end is 5; start steps back over two continuation bytes to 2,
    // the blank is 3 bytes long, and 2 + 3 equals end, so end becomes 2.
    while (end > begin) {
        // Step back to the start of the last code point.
        size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        // The blank must reach exactly to end. A space followed by a stray continuation byte gives
        // start + 1, which is short of end, so the trimming stops there.
        if (!isBlankAt(start, length) || start + length != end) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

TranslationAvailabilityStatus fromPlatform(LanguageAvailability::Status status) {
    switch (status) {
        case LanguageAvailability::Status::installed:
            return TranslationAvailabilityStatus::installed;
        case LanguageAvailability::Status::supported:
            return TranslationAvailabilityStatus::supported;
        case LanguageAvailability::Status::unsupported:
            // Leaves the switch for the common return, which also covers a value outside the
            // enumerators.
            break;
    }
    return TranslationAvailabilityStatus::unsupported;
}

// Rethrowing is the way to look inside an exception_ptr, and it must not be null here. Errors of
// other types give no kind.
std::optional<TranslationError::Kind> platformErrorKind(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const TranslationError& platformError) {
        return platformError.kind();
    } catch (...) {
        return std::nullopt;
    }
}

std::exception_ptr backendFailure(const std::exception_ptr& error, TranslationFailureCategory category) {
    return std::make_exception_ptr(TranslatorError::backendFailure(TranslationFailureDetails::from(error, category)));
}

}  // namespace

// The platform must not be null, as it is used at once. platform_ also has to be declared before
// availability_, because members are initialised in order of declaration.
ApertiumTranslator::ApertiumTranslator(Executor& executor, std::shared_ptr<TranslationPlatform> platform)
    : executor_(executor), platform_(std::move(platform)), availability_(platform_->makeLanguageAvailability()) {}

std::shared_ptr<ApertiumTranslator> ApertiumTranslator::make(Executor& executor,
                                                         std::shared_ptr<TranslationPlatform> platform) {
    // The public calls use shared_from_this(), which needs an object already owned by a
    // shared_ptr.
    return std::shared_ptr<ApertiumTranslator>(new ApertiumTranslator(executor, std::move(platform)));
}

// Runs the work directly when already on the executor, otherwise spawns it there and waits for its
// result. `self` is held in the coroutine's frame, so the translator lives at least until the wait
// is over.
template <class T>
Task<T> ApertiumTranslator::onExecutor(Self self, Task<T> work) {
    if (self->executor_.isCurrent()) co_return co_await std::move(work);
    // Run on our own executor; a cancelled caller cancels the work too, so a platform call can stop early.
    auto handle = spawn(self->executor_, std::move(work));
    // This has to stay in scope during the wait below, since the link between the caller's
    // cancellation and the spawned task ends with it.
    const ScopedCancellationCallback cancelWork([handle] { handle.cancel(); });
    co_return co_await handle.value();
}

Task<TranslationAvailabilityStatus> ApertiumTranslator::availabilityStatus(std::string source, std::string target) {
    auto self = shared_from_this();
    // `self` goes to the inner coroutine as well as to onExecutor(), so both hold the translator.
    // The strings are moved in by value and do not depend on the caller's copies.
    return onExecutor(self, availabilityStatusHere(self, std::move(source), std::move(target)));
}

Task<void> ApertiumTranslator::prepareLanguages(std::string source, std::string target) {
    auto self = shared_from_this();
    return onExecutor(self, prepareLanguagesHere(self, std::move(source), std::move(target)));
}

Task<void> ApertiumTranslator::rebuildLanguagePair(std::string source, std::string target) {
    auto self = shared_from_this();
    return onExecutor(self, rebuildLanguagePairHere(self, std::move(source), std::move(target)));
}

Task<std::string> ApertiumTranslator::translate(std::string text, std::string source, std::string target) {
    auto self = shared_from_this();
    return onExecutor(self, translateHere(self, std::move(text), std::move(source), std::move(target)));
}

Task<TranslationAvailabilityStatus> ApertiumTranslator::availabilityStatusHere(Self self, std::string source,
                                                                               std::string target) {
    const auto sourceIdentifier = TranslationSupport::apertiumLanguageIdentifier(source);
    const auto targetIdentifier = TranslationSupport::apertiumLanguageIdentifier(target);
    // The key uses the converted identifiers, so two spellings of a language that convert to the
    // same identifier share one entry.
    const auto key = sourceIdentifier + "->" + targetIdentifier;
    if (self->preparedPairs_.count(key)) co_return TranslationAvailabilityStatus::installed;
    const auto cached = self->availabilityCache_.find(key);
    // Only a cached "unsupported" is final. A pair remembered as supported or installed is asked
    // about again, because its resources can come or go in the meantime.
    if (cached != self->availabilityCache_.end() && cached->second == TranslationAvailabilityStatus::unsupported) {
        co_return TranslationAvailabilityStatus::unsupported;
    }
    const auto status = fromPlatform(co_await self->availability_->status(sourceIdentifier, targetIdentifier));
    self->availabilityCache_[key] = status;
    co_return status;
}

// Returns at once for a prepared pair. Otherwise the pair is recorded only after its session
// reports ready, so a failure on the way leaves it unprepared and the next call tries again.
Task<void> ApertiumTranslator::prepareLanguagesHere(Self self, std::string source, std::string target) {
    const auto sourceIdentifier = TranslationSupport::apertiumLanguageIdentifier(source);
    const auto targetIdentifier = TranslationSupport::apertiumLanguageIdentifier(target);
    const auto key = sourceIdentifier + "->" + targetIdentifier;
    if (self->preparedPairs_.count(key)) co_return;

    const auto status = co_await availabilityStatusHere(self, source, target);
    // Errors name the languages as the caller gave them, while the platform is given the converted
    // identifiers.
    if (status == TranslationAvailabilityStatus::unsupported) throw TranslatorError::unsupportedPair(source, target);

    const auto session = self->translationSession(sourceIdentifier, targetIdentifier, key);
    // Preparation is requested only when the session is not ready yet; a ready one goes straight
    // to being recorded.
    if (!co_await session->isReady()) {
        std::exception_ptr failure;
        try {
            co_await session->prepareTranslation();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) std::rethrow_exception(self->mappedTranslationError(failure, source, target, key));
    }
    // Preparation can end without an error and still leave the session not ready. For a pair that
    // was merely supported, this is reported as missing resources.
    if (!co_await session->isReady() && status == TranslationAvailabilityStatus::supported) {
        throw TranslatorError::languageResourcesNotReady(source, target);
    }
    if (co_await session->isReady()) {
        self->preparedPairs_.insert(key);
        // Replaces the "supported" that the status query above may have stored.
        self->availabilityCache_[key] = TranslationAvailabilityStatus::installed;
    }
}

Task<void> ApertiumTranslator::rebuildLanguagePairHere(Self self, std::string source, std::string target) {
    const auto key = TranslationSupport::languagePairKey(source, target);
    self->sessions_.erase(key);
    self->preparedPairs_.erase(key);
    self->availabilityCache_.erase(key);
    // This has to follow the erasures: with the pair still marked as prepared it would return at
    // once, and with a cached "unsupported" it would throw without asking the platform.
    co_await prepareLanguagesHere(self, std::move(source), std::move(target));
}

Task<std::string> ApertiumTranslator::translateHere(Self self, std::string text, std::string source,
                                                    std::string target) {
    const auto trimmedText = trimmed(text);
    // Blank text is answered before the languages are looked at, so it gives an empty result even
    // for an unsupported pair.
    if (trimmedText.empty()) co_return std::string();

    const auto sourceIdentifier = TranslationSupport::apertiumLanguageIdentifier(source);
    const auto targetIdentifier = TranslationSupport::apertiumLanguageIdentifier(target);
    const auto key = sourceIdentifier + "->" + targetIdentifier;
    // The first text of a pair prepares it on demand; later ones go straight to the session while
    // the pair stays marked.
    if (!self->preparedPairs_.count(key)) {
        const auto status = co_await availabilityStatusHere(self, source, target);
        if (status == TranslationAvailabilityStatus::unsupported) {
            throw TranslatorError::unsupportedPair(source, target);
        }
        co_await prepareLanguagesHere(self, source, target);
    }

    const auto session = self->translationSession(sourceIdentifier, targetIdentifier, key);
    // The error is carried out of the handler because co_await is not allowed inside a catch
    // block, and the readiness check below needs it.
    std::exception_ptr failure;
    try {
        auto response = co_await session->translate(trimmedText);
        // Normalising happens inside the try, so an exception from it takes the same path as one
        // from the session.
        co_return TranslationSupport::normalizedTranslatedText(response.targetText, target);
    } catch (...) {
        failure = std::current_exception();
    }
    const auto kind = platformErrorKind(failure);
    // These two kinds already say what became of the session or its resources, so readiness is not
    // asked. Mapping them also clears the pair's stored state.
    if (kind == TranslationError::Kind::alreadyCancelled || kind == TranslationError::Kind::notInstalled) {
        std::rethrow_exception(self->mappedTranslationError(failure, source, target, key));
    }
    // A session that is still ready means the failure was not about missing resources, so it is
    // mapped and the pair stays prepared. Otherwise the mark is removed and the next translation
    // prepares the pair again.
    if (co_await session->isReady()) std::rethrow_exception(self->mappedTranslationError(failure, source, target, key));
    self->preparedPairs_.erase(key);
    throw TranslatorError::languageResourcesNotReady(source, target);
}

// Makes a session on first use and hands out the same one until it is erased. The key must belong
// to the two identifiers, since on a hit they are not compared.
std::shared_ptr<TranslationSession> ApertiumTranslator::translationSession(const std::string& sourceIdentifier,
                                                                           const std::string& targetIdentifier,
                                                                           const std::string& key) {
    const auto found = sessions_.find(key);
    if (found != sessions_.end()) return found->second;
    auto session = platform_->makeSession(sourceIdentifier, targetIdentifier);
    sessions_[key] = session;
    return session;
}

// Turns a failure into the error for the caller and, for two kinds, also changes the stored state.
// It must therefore run on the executor like the code that calls it.
std::exception_ptr ApertiumTranslator::mappedTranslationError(const std::exception_ptr& error,
                                                              const std::string& source, const std::string& target,
                                                              const std::string& key) {
    const auto kind = platformErrorKind(error);
    // Anything other than a platform TranslationError, such as an exception from normalising the
    // text, is filed as unknown.
    if (!kind) return backendFailure(error, TranslationFailureCategory::unknown);
    switch (*kind) {
        case TranslationError::Kind::unsupportedSourceLanguage:
            return backendFailure(error, TranslationFailureCategory::unsupportedSourceLanguage);
        case TranslationError::Kind::unsupportedTargetLanguage:
            return backendFailure(error, TranslationFailureCategory::unsupportedTargetLanguage);
        case TranslationError::Kind::unsupportedLanguagePairing:
            return std::make_exception_ptr(TranslatorError::unsupportedPair(source, target));
        case TranslationError::Kind::notInstalled:
            // The session is kept and only the mark goes, so the next call checks the languages
            // again and reuses the session.
            preparedPairs_.erase(key);
            return std::make_exception_ptr(TranslatorError::languageResourcesNotReady(source, target));
        case TranslationError::Kind::alreadyCancelled:
            // The cancelled session is dropped too, so that translationSession() makes a new one
            // next time instead of returning this one.
            sessions_.erase(key);
            preparedPairs_.erase(key);
            return backendFailure(error, TranslationFailureCategory::sessionCancelled);
        case TranslationError::Kind::unableToIdentifyLanguage:
            return backendFailure(error, TranslationFailureCategory::unableToIdentifyLanguage);
        case TranslationError::Kind::nothingToTranslate:
            return backendFailure(error, TranslationFailureCategory::nothingToTranslate);
        case TranslationError::Kind::internalError:
            return backendFailure(error, TranslationFailureCategory::internalError);
    }
    return backendFailure(error, TranslationFailureCategory::unknown);
}

}  // namespace lumenvale
