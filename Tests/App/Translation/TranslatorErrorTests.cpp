/*
 * Checks how errors are turned into plain failure details, and how the enums behind them convert
 * to and from strings. TranslatorError::details takes any exception pointer: a TranslatorError
 * yields details that fit its case, and any other exception becomes category unknown but keeps
 * what it can tell about itself. The tests build the errors directly and need neither a translator
 * nor a platform.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "App/Translation/TranslationAvailabilityStatus.hpp"
#include "App/Translation/TranslatorError.hpp"
#include "App/Translation/TranslatorRuntimeError.hpp"
#include "Core/Translation/TranslationSupport.hpp"
#include "Platform/Translation/TranslationError.hpp"

namespace lumenvale {
namespace {

// Packs an error the way details() receives it, without a throw and a catch in each test.
template <class E>
std::exception_ptr thrown(E error) {
    return std::make_exception_ptr(std::move(error));
}

TEST(TranslatorErrorTests, DetailsOfTheThreeCases) {
    const auto unsupported = TranslatorError::details(thrown(TranslatorError::unsupportedPair("en", "xx")));
    // Compares the whole record, so a change in the category, message, domain, code or reason
    // fails here. The cases are numbered in order: 0 for an unsupported pair, 1 for resources that
    // are not ready, 2 for a backend failure.
    EXPECT_EQ(unsupported,
              (TranslationFailureDetails{TranslationFailureCategory::unsupportedLanguagePairing,
                                         "不支持的翻译方向: en → xx", "Lumenvale.TranslatorError", 0, std::nullopt}));

    const auto notReady = TranslatorError::details(thrown(TranslatorError::languageResourcesNotReady("en", "ja")));
    EXPECT_EQ(notReady.category, TranslationFailureCategory::languageResourcesNotReady);
    EXPECT_EQ(notReady.message, TranslationSupport::languageResourceNotReadyMessage("ja"));
    EXPECT_EQ(notReady.domain, "Lumenvale.TranslatorError");
    EXPECT_EQ(notReady.code, 1);
    EXPECT_FALSE(notReady.failureReason.has_value());

    // A backend failure hands its payload back untouched. Its details therefore carry the
    // platform's code 4, while the error's own code() is 2.
    const TranslationFailureDetails payload{TranslationFailureCategory::sessionCancelled, "会话已取消",
                                            "Translation.TranslationError", 4, std::string("reason")};
    EXPECT_EQ(TranslatorError::details(thrown(TranslatorError::backendFailure(payload))), payload);
    const auto backend = TranslatorError::backendFailure(payload);
    EXPECT_EQ(backend.code(), 2);
    EXPECT_EQ(backend.errorDescription(), "会话已取消");
    EXPECT_EQ(backend.failureReason(), std::optional<std::string>("reason"));
}

TEST(TranslatorErrorTests, AnyOtherErrorIsUnknownWithItsOwnDomain) {
    const auto unavailable = TranslatorError::details(thrown(TranslatorRuntimeError()));
    EXPECT_EQ(unavailable.category, TranslationFailureCategory::unknown);
    EXPECT_EQ(unavailable.message, "当前系统没有可用的离线翻译");
    EXPECT_EQ(unavailable.domain, "Lumenvale.TranslatorRuntimeError");
    EXPECT_EQ(unavailable.code, 0);

    // Sorting platform errors into categories is not the job of details(): a bare TranslationError
    // is unknown here, although its domain, code and reason survive.
    const auto platform = TranslatorError::details(
        thrown(TranslationError(TranslationError::Kind::internalError, std::string("lt-proc exited with status 1"))));
    EXPECT_EQ(platform.category, TranslationFailureCategory::unknown);
    EXPECT_EQ(platform.domain, "Translation.TranslationError");
    EXPECT_EQ(platform.code, 7);
    EXPECT_EQ(platform.failureReason, std::optional<std::string>("lt-proc exited with status 1"));

    const auto plain = TranslatorError::details(thrown(std::runtime_error("disk full")));
    EXPECT_EQ(plain.message, "disk full");
    EXPECT_EQ(plain.domain, "std.runtime_error");
    EXPECT_EQ(plain.code, 0);

    // An int is not a std::exception and has no what() to ask, so the test demands only that there
    // is some message.
    const auto foreign = TranslatorError::details(std::make_exception_ptr(42));
    EXPECT_EQ(foreign.category, TranslationFailureCategory::unknown);
    EXPECT_FALSE(foreign.message.empty());
}

TEST(TranslatorErrorTests, RawValuesAndEquality) {
    EXPECT_EQ(translationAvailabilityStatusFromString("installed"), TranslationAvailabilityStatus::installed);
    // Matching is case-sensitive, and a string that does not match gives an empty optional.
    EXPECT_FALSE(translationAvailabilityStatusFromString("Installed").has_value());
    EXPECT_EQ(toString(TranslationAvailabilityStatus::supported), "supported");
    // Walks the enum by number and sends each value to its string and back. This relies on the
    // values running from 0 without gaps and on unknown being the last: a category added after it
    // would not be visited.
    for (int i = 0; i <= static_cast<int>(TranslationFailureCategory::unknown); ++i) {
        const auto category = static_cast<TranslationFailureCategory>(i);
        EXPECT_EQ(translationFailureCategoryFromString(toString(category)), category);
    }
    EXPECT_EQ(toString(TranslationFailureCategory::languageResourcesNotReady), "languageResourcesNotReady");
    EXPECT_FALSE(translationFailureCategoryFromString("Unknown").has_value());

    // A missing reason and an empty one are different values, and equality must keep them apart.
    TranslationFailureDetails none{TranslationFailureCategory::unknown, "m", "d", 0, std::nullopt};
    TranslationFailureDetails empty = none;
    empty.failureReason = "";
    EXPECT_NE(none, empty);
}

}  // namespace
}  // namespace lumenvale
