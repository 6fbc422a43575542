/*
 * Answers the questions about translation that need only data: what a back-end name means, whether
 * it can run, which languages can be targets, and which text the person reads when something is
 * off or not ready. Display, status and normalisation of back ends all rest on the same two exact
 * name tests. Language codes are looked up by exact match in small constant tables; only the
 * same-language test is looser and compares primary subtags. The target list and the two offline
 * texts are built on first use and then kept, while the Chinese script converter exists once per
 * thread.
 */
#include "Core/Translation/TranslationSupport.hpp"

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <array>
#include <memory>
#include <utility>

#include "Core/Caption/EmojiFlagSupport.hpp"
#include "Core/Text/CoreTranslationCatalog.hpp"
#include "Core/Translation/LocalizedFormat.hpp"

namespace lumenvale {
namespace TranslationSupport {
namespace {

// Second spellings that the exact, case-sensitive name tests accept. normalizedBackend never
// answers with one of them; it returns the names declared in the header.
constexpr std::string_view apertiumBackendAlias = "Apple";
constexpr std::string_view disabledBackendAlias = "Off";

std::string localized(std::string_view key) { return coreLocalized(key); }

// Builds a flag emoji from two capital ASCII letters, each shifted into the regional indicator
// range. 'J' is 9 past 'A' and gives U+1F1EF, 'P' is 15 past it and gives U+1F1F5, and the pair
// displays as one flag. Letters outside A..Z would land on other characters.
std::string flag(char first, char second) {
    // Regional indicator symbols A..Z start at U+1F1E6.
    std::string out;
    for (char letter : {first, second}) {
        const UChar32 cp = 0x1F1E6 + (letter - 'A');
        // Each regional indicator takes exactly four bytes in UTF-8, so the unchecked append fills
        // this buffer to its end. There is no terminator, hence the explicit length below.
        char buffer[4];
        int32_t length = 0;
        U8_APPEND_UNSAFE(buffer, length, cp);
        out.append(buffer, static_cast<size_t>(length));
    }
    return out;
}

struct IdentifierRow {
    std::string_view code;
    std::string_view identifier;
};
// The 19 targets plus "en" as the source. Codes match exactly, so "pt" does not find "pt-BR". The
// stated array size has to follow when a row is added.
constexpr std::array<IdentifierRow, 20> identifierTable{{
    {"en", "en-US"}, {"ja", "ja-JP"},    {"ko", "ko-KR"}, {"es", "es-ES"}, {"fr", "fr-FR"},
    {"de", "de-DE"}, {"pt-BR", "pt-BR"}, {"it", "it-IT"}, {"ru", "ru-RU"}, {"zh-Hans", "zh-Hans"},
    {"ar", "ar-SA"}, {"hi", "hi-IN"},    {"vi", "vi-VN"}, {"th", "th-TH"}, {"id", "id-ID"},
    {"tr", "tr-TR"}, {"pl", "pl-PL"},    {"nl", "nl-NL"}, {"uk", "uk-UA"}, {"zh-Hant", "zh-Hant"},
}};

struct MessageRow {
    std::string_view target;
    std::string_view message;
};
// One row for each entry of targetLanguages(). The texts are also matched whole by
// isLanguageResourceNotReadyDisplayMessage, so after a change of wording a message that still
// carries the former text is no longer recognised.
constexpr std::array<MessageRow, 19> notReadyMessages{{
    {"zh-Hans", "apertium 翻译语言资源暂未准备，请您在设置-翻译验证"},
    {"ja", "apertium の翻訳言語リソースの準備がまだ完了していません。設定の「翻訳」で確認してください。"},
    {"ko", "apertium 번역 언어 리소스가 아직 준비되지 않았습니다. 설정 > 번역에서 확인해 주세요."},
    {"es",
     "Los recursos de idioma de apertium aún no están listos. Verifícalos en Configuración > Traducción."},
    {"fr",
     "Les ressources linguistiques d’apertium ne sont pas encore prêtes. Vérifiez-les dans Réglages > "
     "Traduction."},
    {"de",
     "Die Sprachressourcen von apertium sind noch nicht bereit. Bitte in Einstellungen > Übersetzung "
     "überprüfen."},
    {"zh-Hant", "apertium 翻譯語言資源尚未準備，請您在設定-翻譯驗證"},
    {"pt-BR", "Os recursos de idioma do apertium ainda não estão prontos. Verifique em Ajustes > Tradução."},
    {"it", "Le risorse linguistiche di apertium non sono ancora pronte. Verificale in Impostazioni > Traduzione."},
    {"ru", "Языковые ресурсы apertium ещё не готовы. Проверьте их в Настройки > Перевод."},
    {"ar", "لم تكتمل جاهزية موارد لغة apertium بعد. يُرجى التحقق منها في الإعدادات > الترجمة."},
    {"hi", "apertium अनुवाद भाषा संसाधन अभी तैयार नहीं हैं। कृपया सेटिंग्स > अनुवाद में सत्यापित करें।"},
    {"vi", "Tài nguyên ngôn ngữ apertium chưa sẵn sàng. Vui lòng xác minh trong Cài đặt > Dịch."},
    {"th", "ทรัพยากรภาษาของ apertium ยังไม่พร้อม โปรดตรวจสอบใน การตั้งค่า > การแปล"},
    {"id", "Sumber daya bahasa apertium belum siap. Silakan verifikasi di Pengaturan > Terjemahan."},
    {"tr", "apertium dil kaynakları henüz hazır değil. Lütfen Ayarlar > Çeviri bölümünde doğrulayın."},
    {"pl", "Zasoby językowe apertium nie są jeszcze gotowe. Sprawdź je w Ustawienia > Tłumaczenie."},
    {"nl", "De taalbronnen van apertium zijn nog niet klaar. Controleer ze in Instellingen > Vertaling."},
    {"uk", "Мовні ресурси apertium ще не готові. Перевірте їх у Параметри > Переклад."},
}};
constexpr std::string_view englishNotReadyMessage =
    "apertium translation language resources are not ready. Please verify in Settings > Translation.";

// White space and newlines (the Unicode White_Space property) cut from both ends.
std::string_view trimmed(std::string_view text) {
    // Walks whole code points, not bytes, so that a multi-byte space such as U+3000 is cut as a
    // unit. The result is a view into the caller's text and lives no longer than that text.
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 cp;
        U8_NEXT(bytes, next, length, cp);
        // ICU reports malformed UTF-8 as a negative code point; the cut stops there and leaves the
        // bytes in place.
        if (cp < 0 || !u_isUWhiteSpace(cp)) break;
        begin = next;
    }
    int32_t end = length;
    // Stopping at `begin` keeps the two cuts from crossing: text made only of white space gives an
    // empty view.
    while (end > begin) {
        int32_t previous = end;
        UChar32 cp;
        U8_PREV(bytes, begin, previous, cp);
        if (cp < 0 || !u_isUWhiteSpace(cp)) break;
        end = previous;
    }
    return text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin));
}

// The first non-empty piece between separators, in lower case: "zh_Hant-TW" gives "zh", and "-EN"
// skips the empty piece before the dash and gives "en". Text without any such piece comes back as
// it is, apart from underscores turned into dashes.
std::string primaryLanguageSubtag(std::string_view code) {
    std::string normalized(code);
    for (char& c : normalized) {
        if (c == '_') c = '-';
    }
    std::string subtag = normalized;
    size_t start = 0;
    // `start` may equal the size after a trailing dash; find() then reports no further dash and
    // the loop ends below.
    while (start <= normalized.size()) {
        const auto dash = normalized.find('-', start);
        const auto end = dash == std::string::npos ? normalized.size() : dash;
        if (end > start) {
            subtag = normalized.substr(start, end - start);
            break;
        }
        if (dash == std::string::npos) break;
        start = dash + 1;
    }
    // Lowers ASCII letters only, so the result does not depend on the process locale.
    for (char& c : subtag) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return subtag;
}

// ICU transliterators keep per-call state, so each thread gets its own instance.
std::optional<std::string> traditionalToSimplified(std::string_view text) {
    // Created on a thread's first call. A failed creation is remembered as null, so that thread
    // does not try again and each of its calls returns nullopt.
    thread_local std::unique_ptr<icu::Transliterator> transliterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> created(
            icu::Transliterator::createInstance("Traditional-Simplified", UTRANS_FORWARD, status));
        if (U_FAILURE(status)) created.reset();
        return created;
    }();
    if (!transliterator) return std::nullopt;
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    transliterator->transliterate(unicode);
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

}  // namespace

std::string defaultBackendName() { return std::string(apertiumBackendName); }

const std::string& apertiumOfflineRequirementText() {
    static const std::string text = localized("已安装 Apertium 翻译语言对");
    return text;
}

const std::string& apertiumOfflineUnsupportedMessage() {
    static const std::string text = localized("当前系统没有可用的离线翻译");
    return text;
}

// An unknown name, such as one from an older setting, falls back to the default back end; only the
// two "off" spellings keep translation off.
std::string normalizedBackend(std::string_view backend) {
    if (isDisabledBackend(backend)) return std::string(disabledBackendName);
    return defaultBackendName();
}

bool isApertiumBackend(std::string_view backend) {
    return backend == apertiumBackendName || backend == apertiumBackendAlias;
}

bool canUseSoftTranslation(std::string_view backend) { return isApertiumBackend(backend); }

bool isDisabledBackend(std::string_view backend) {
    return backend == disabledBackendName || backend == disabledBackendAlias;
}

bool canRunBackend(std::string_view backend, std::string_view /*target*/) {
    return isApertiumBackend(backend) && apertiumOfflineSupported;
}

bool canRunApertiumTranslationTest(std::string_view /*target*/) { return apertiumOfflineSupported; }

// The main name and its alias show the same localised label. A name that is neither back end nor
// "off" is shown unchanged, which lets backendStatus put it into its message.
std::string backendDisplayName(std::string_view backend) {
    if (isApertiumBackend(backend)) return localized(apertiumBackendName);
    if (isDisabledBackend(backend)) return localized(disabledBackendName);
    return std::string(backend);
}

// The tests run from the strongest reason down: switched off, then unknown back end, then same
// language, then ready. Only the last two are runnable, and a same-language target counts as
// runnable because the original text serves as its translation.
BackendStatus backendStatus(std::string_view backend, std::string_view target) {
    if (isDisabledBackend(backend)) {
        return {localized("已关闭"), localized("实时字幕只显示原文，不提交译文。"), false};
    }
    if (!isApertiumBackend(backend)) {
        return {localized("未接入"),
                localizedFormat(localized("%@翻译尚未接入，请切换到离线翻译。"), {backendDisplayName(backend)}),
                false};
    }
    // The source is taken as "en" here, so "en-GB" or "EN" as target also gives the pass-through
    // status.
    if (isSameLanguageTarget(target, "en")) {
        return {localized("同语种直通"), localized("目标语言与源语言相同，译文会直接使用原文。"), true};
    }
    return {localized("可用"), localized("离线翻译会处理已稳定的句子；首次使用可能需要准备语言资源。"), true};
}

bool isSameLanguageTarget(std::string_view target, std::string_view source) {
    return primaryLanguageSubtag(target) == primaryLanguageSubtag(source);
}

std::string apertiumLanguageIdentifier(std::string_view code) {
    for (const auto& row : identifierTable) {
        if (row.code == code) return std::string(row.identifier);
    }
    return std::string(code);
}

// Both sides go through the identifier table, so "en" and "en-US" as source yield the same key:
// with target "ja" it is "en-US->ja-JP".
std::string languagePairKey(std::string_view source, std::string_view target) {
    return apertiumLanguageIdentifier(source) + "->" + apertiumLanguageIdentifier(target);
}

std::string normalizedTranslatedText(std::string_view text, std::string_view target) {
    if (target != "zh-Hans") return std::string(text);
    auto simplified = traditionalToSimplified(text);
    // Without a converter, or when conversion empties a text that had content, the translation is
    // kept as it came: traditional characters are better than no text.
    if (!simplified || (simplified->empty() && !text.empty())) return std::string(text);
    return std::move(*simplified);
}

const std::vector<TranslationTargetLanguage>& targetLanguages() {
    // Initialised once even when several threads arrive together, and never changed afterwards, so
    // the returned reference stays valid while the program runs.
    static const std::vector<TranslationTargetLanguage> languages{
        {"zh-Hans", flag('C', 'N')},
        {"ja", flag('J', 'P')},
        {"ko", flag('K', 'R')},
        {"es", flag('E', 'S')},
        {"fr", flag('F', 'R')},
        {"de", flag('D', 'E')},
        {"zh-Hant", std::string(EmojiFlagSupport::traditionalChineseFlag())},
        {"pt-BR", flag('B', 'R')},
        {"it", flag('I', 'T')},
        {"ru", flag('R', 'U')},
        {"ar", flag('S', 'A')},
        {"hi", flag('I', 'N')},
        {"vi", flag('V', 'N')},
        {"th", flag('T', 'H')},
        {"id", flag('I', 'D')},
        {"tr", flag('T', 'R')},
        {"pl", flag('P', 'L')},
        {"nl", flag('N', 'L')},
        {"uk", flag('U', 'A')},
    };
    return languages;
}

std::optional<TranslationTargetLanguage> targetLanguage(std::string_view id) {
    for (const auto& language : targetLanguages()) {
        if (language.id == id) return language;
    }
    return std::nullopt;
}

std::string languageResourceNotReadyMessage(std::string_view target) {
    for (const auto& row : notReadyMessages) {
        if (row.target == target) return std::string(row.message);
    }
    return std::string(englishNotReadyMessage);
}

bool isLanguageResourceNotReadyDisplayMessage(std::string_view text) {
    const auto candidate = trimmed(text);
    // The language of the text is not known, so it is compared with the message of each target.
    // Space around the text does not matter, but the wording must match in full.
    for (const auto& language : targetLanguages()) {
        if (candidate == languageResourceNotReadyMessage(language.id)) return true;
    }
    return false;
}

std::string translationFailureStatusText(std::string_view errorMessage) {
    // The not-ready text is already a full sentence for the person, so it gets no "failed" prefix.
    // It is returned with any surrounding space it came with.
    if (isLanguageResourceNotReadyDisplayMessage(errorMessage)) return std::string(errorMessage);
    return localizedFormat(localized("翻译失败：%@"), {errorMessage});
}

}  // namespace TranslationSupport
}  // namespace lumenvale
