/*
 * Checks the rules and texts that the translation features share: which backend names count,
 * whether a backend can run, how language codes compare, and what users are told when something is
 * missing. Most tests are tables of exact inputs and outputs, because the strings are shown to
 * users or matched again later by other functions here. Case matters in most lookups, and the rows
 * with odd capitals pin that down. The last tests cover the conversion to simplified Chinese, also
 * from several threads at once.
 */
#include "Core/Translation/TranslationSupport.hpp"

#include "Core/Caption/EmojiFlagSupport.hpp"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace lumenvale {
namespace {

namespace TS = TranslationSupport;

// Normalizing turns any unknown name into the default backend, while the predicates accept only
// the exact spellings. So "off" in small letters is not disabled: it normalizes to 苹果. Code that
// needs to know whether translation is off gets a different answer before and after normalizing
// such a name.
TEST(TranslationSupportTests, NormalizesBackendWhileThePredicatesStayExact) {
    struct Case {
        const char* input;
        const char* normalized;
        bool apple;
        bool disabled;
    };
    const Case cases[] = {
        {"苹果", "苹果", true, false}, {"Apple", "苹果", true, false}, {"apple", "苹果", false, false},
        {"关闭", "关闭", false, true}, {"Off", "关闭", false, true},    {"off", "苹果", false, false},
        {"", "苹果", false, false},    {"DeepL", "苹果", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TS::normalizedBackend(c.input), c.normalized) << c.input;
        EXPECT_EQ(TS::isApertiumBackend(c.input), c.apple) << c.input;
        EXPECT_EQ(TS::canUseSoftTranslation(c.input), c.apple) << c.input;
        EXPECT_EQ(TS::isDisabledBackend(c.input), c.disabled) << c.input;
    }
    EXPECT_EQ(TS::defaultBackendName(), "苹果");
}

TEST(TranslationSupportTests, BackendStatusFollowsItsRuleOrder) {
    // The whole value is compared here, so title, detail and the runnable flag are all fixed for
    // the disabled case.
    const auto off = TS::backendStatus("Off", "ja");
    EXPECT_EQ(off, (TS::BackendStatus{"已关闭", "实时字幕只显示原文，不提交译文。", false}));

    // The target equals the default source language, English, so the status is a pass-through and
    // still runnable.
    const auto passThrough = TS::backendStatus("苹果", "en");
    EXPECT_TRUE(passThrough.isRunnable);
    EXPECT_EQ(passThrough.title, "同语种直通");
    // A region after an underscore does not matter: en_GB still counts as English.
    EXPECT_EQ(TS::backendStatus("Apple", "en_GB").title, "同语种直通");

    // An unknown backend name is quoted in the detail, and that same sentence appears as the
    // status text in the presentation tests.
    const auto unknown = TS::backendStatus("DeepL", "ja");
    EXPECT_FALSE(unknown.isRunnable);
    EXPECT_EQ(unknown.title, "未接入");
    EXPECT_EQ(unknown.detail, "DeepL翻译尚未接入，请切换到离线翻译。");

    const auto usable = TS::backendStatus("苹果", "zh-Hans");
    EXPECT_TRUE(usable.isRunnable);
    EXPECT_EQ(usable.title, "可用");
    EXPECT_EQ(usable.detail, "离线翻译会处理已稳定的句子；首次使用可能需要准备语言资源。");
}

TEST(TranslationSupportTests, RunnabilityDependsOnlyOnTheBackend) {
    // An English target has nothing to translate, yet the backend still counts as runnable; only
    // its name decides.
    EXPECT_TRUE(TS::canRunBackend("苹果", "en"));
    EXPECT_TRUE(TS::canRunBackend("Apple", "uk"));
    EXPECT_FALSE(TS::canRunBackend("Off", "ja"));
    EXPECT_FALSE(TS::canRunBackend("关闭", "en"));
    EXPECT_FALSE(TS::canRunBackend("apple", "ja"));
    EXPECT_TRUE(TS::canRunApertiumTranslationTest("en"));
    EXPECT_EQ(TS::backendDisplayName("Apple"), "苹果");
    EXPECT_EQ(TS::backendDisplayName("Off"), "关闭");
    // An unknown name is displayed as it is, unlike normalizedBackend, which would replace it with
    // the default.
    EXPECT_EQ(TS::backendDisplayName("Bing"), "Bing");
}

TEST(TranslationSupportTests, SameLanguageComparesPrimarySubtags) {
    struct Case {
        const char* target;
        const char* source;
        bool same;
    };
    // Only the part before the first separator counts, without regard to case, and both "-" and
    // "_" separate. zh-Hans and zh-Hant are therefore the same language here. A leading separator
    // is skipped, so "-en-" gives en, while "english" is compared as a whole word and does not
    // match.
    const Case cases[] = {
        {"en", "en", true},        {"en_US", "en", true},     {"EN", "en", true},      {"en-GB", "en-US", true},
        {"zh-Hans", "zh-Hant", true}, {"-en-", "en", true},   {"", "en", false},       {"", "", true},
        {"ja", "en", false},       {"english", "en", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TS::isSameLanguageTarget(c.target, c.source), c.same) << c.target << " vs " << c.source;
    }
    // With one argument the source is taken to be English.
    EXPECT_TRUE(TS::isSameLanguageTarget("en-AU"));
}

TEST(TranslationSupportTests, LanguageIdentifiersAndPairKeys) {
    EXPECT_EQ(TS::apertiumLanguageIdentifier("pt-BR"), "pt-BR");
    EXPECT_EQ(TS::apertiumLanguageIdentifier("pt"), "pt");
    EXPECT_EQ(TS::apertiumLanguageIdentifier("zh-Hans"), "zh-Hans");
    // "uk" gains a region, while "pt" and an upper-case "EN" come back unchanged, so the lookup is
    // by exact code.
    EXPECT_EQ(TS::apertiumLanguageIdentifier("uk"), "uk-UA");
    EXPECT_EQ(TS::apertiumLanguageIdentifier("EN"), "EN");
    EXPECT_EQ(TS::languagePairKey("en", "zh-Hans"), "en-US->zh-Hans");
    // Both sides are expanded before they are joined, so short and regional codes share one key:
    // en and en-US each become en-US, and es and es-ES each become es-ES.
    EXPECT_EQ(TS::languagePairKey("en", "es"), TS::languagePairKey("en-US", "es-ES"));
    for (const auto& language : TS::targetLanguages()) {
        EXPECT_NE(TS::apertiumLanguageIdentifier(language.id), "") << language.id;
    }
}

TEST(TranslationSupportTests, TargetLanguagesInMenuOrderWithRegionalIndicatorFlags) {
    const auto& languages = TS::targetLanguages();
    const std::vector<std::string> ids{"zh-Hans", "ja", "ko", "es", "fr", "de", "zh-Hant", "pt-BR", "it", "ru",
                                       "ar",      "hi", "vi", "th", "id", "tr", "pl",      "nl",    "uk"};
    // Must stop the test on a mismatch, because the loop and the flag checks below index the list
    // by position.
    ASSERT_EQ(languages.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(languages[i].id, ids[i]);
    // A flag is two regional indicator letters counted from U+1F1E6 for A. U+1F1E8 is two further
    // on, so C, and U+1F1F3 is thirteen further on, so N.
    EXPECT_EQ(languages[0].flag, "\U0001F1E8\U0001F1F3");
    EXPECT_EQ(languages[10].flag, "\U0001F1F8\U0001F1E6");
    EXPECT_EQ(languages[18].flag, "\U0001F1FA\U0001F1E6");
    EXPECT_EQ(languages[6].flag, EmojiFlagSupport::traditionalChineseFlag());
    // Equal addresses show that both calls return the same list, not a copy built for each call.
    EXPECT_EQ(&TS::targetLanguages(), &languages);

    ASSERT_TRUE(TS::targetLanguage("ja").has_value());
    EXPECT_EQ(TS::targetLanguage("ja")->flag, "\U0001F1EF\U0001F1F5");
    // Lookup is by exact identifier, and English is a source language here, not an offered target.
    EXPECT_FALSE(TS::targetLanguage("zh-hans").has_value());
    EXPECT_FALSE(TS::targetLanguage("en").has_value());
}

TEST(TranslationSupportTests, NotReadyMessagesAndFailureStatusText) {
    // The fallback for codes without a message of their own. "ZH-HANS" ends up here because the
    // lookup respects case.
    const std::string english =
        "apertium translation language resources are not ready. Please verify in Settings > Translation.";
    EXPECT_EQ(TS::languageResourceNotReadyMessage("en"), english);
    EXPECT_EQ(TS::languageResourceNotReadyMessage("ZH-HANS"), english);
    EXPECT_EQ(TS::languageResourceNotReadyMessage("zh-Hans"), "apertium 翻译语言资源暂未准备，请您在设置-翻译验证");
    // The English fallback is not recognised as a finished display message, so the failure text
    // puts its usual prefix in front.
    EXPECT_FALSE(TS::isLanguageResourceNotReadyDisplayMessage(english));
    EXPECT_EQ(TS::translationFailureStatusText(english), "翻译失败：" + english);

    // White space around the message is ignored when matching, but the returned text keeps it: the
    // input comes back exactly as given.
    const std::string japanese = " \n" + TS::languageResourceNotReadyMessage("ja") + "\n\t ";
    EXPECT_TRUE(TS::isLanguageResourceNotReadyDisplayMessage(japanese));
    EXPECT_EQ(TS::translationFailureStatusText(japanese), japanese);
    // Ideographic space is white space too.
    EXPECT_TRUE(TS::isLanguageResourceNotReadyDisplayMessage("\u3000" + TS::languageResourceNotReadyMessage("uk")));
    EXPECT_EQ(TS::translationFailureStatusText("timeout"), "翻译失败：timeout");
    EXPECT_EQ(TS::translationFailureStatusText(""), "翻译失败：");

    // Each offered language needs its own wording. A set drops duplicates, so a size equal to the
    // number of languages proves that no two share a message.
    std::set<std::string> distinct;
    for (const auto& language : TS::targetLanguages()) {
        const auto message = TS::languageResourceNotReadyMessage(language.id);
        EXPECT_NE(message, english) << language.id;
        EXPECT_TRUE(TS::isLanguageResourceNotReadyDisplayMessage(message)) << language.id;
        distinct.insert(message);
    }
    EXPECT_EQ(distinct.size(), TS::targetLanguages().size());
}

TEST(TranslationSupportTests, SimplifiedChineseOutputLosesTraditionalCharacters) {
    const std::string traditional = "這個翻譯軟體很實用，謝謝。";
    // The conversion works on characters, not on vocabulary: 軟體 becomes 软体, the same word in
    // simplified characters.
    EXPECT_EQ(TS::normalizedTranslatedText(traditional, "zh-Hans"), "这个翻译软体很实用，谢谢。");
    // Any target other than the exact "zh-Hans" returns the text unchanged, even the same code in
    // small letters.
    EXPECT_EQ(TS::normalizedTranslatedText(traditional, "zh-Hant"), traditional);
    EXPECT_EQ(TS::normalizedTranslatedText(traditional, "zh-hans"), traditional);
    EXPECT_EQ(TS::normalizedTranslatedText("Hello 世界", "zh-Hans"), "Hello 世界");
    EXPECT_EQ(TS::normalizedTranslatedText("", "zh-Hans"), "");
}

TEST(TranslationSupportTests, ConversionIsSafeFromManyThreads) {
    std::vector<std::thread> threads;
    // Sized before the threads start, so the vector never reallocates while they write. Each
    // thread assigns only its own element, which leaves the converter as the only thing they
    // share.
    std::vector<std::string> results(8);
    for (size_t i = 0; i < results.size(); ++i) {
        threads.emplace_back([&results, i] {
            for (int n = 0; n < 50; ++n) results[i] = TS::normalizedTranslatedText("語言資源", "zh-Hans");
        });
    }
    // Joining comes before reading; the results may only be looked at once all writers have ended.
    for (auto& thread : threads) thread.join();
    for (const auto& result : results) EXPECT_EQ(result, "语言资源");
}

TEST(TranslationSupportTests, OnceComputedTexts) {
    EXPECT_EQ(TS::apertiumOfflineRequirementText(), "已安装 Apertium 翻译语言对");
    // Has no closing full stop; the blocked-retry status uses it bare as one string and with a
    // full stop added as the other.
    EXPECT_EQ(TS::apertiumOfflineUnsupportedMessage(), "当前系统没有可用的离线翻译");
    EXPECT_TRUE(TS::apertiumOfflineSupported);
}

}  // namespace
}  // namespace lumenvale
