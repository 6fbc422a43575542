#pragma once
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace lumenvale {

// The errors the translation platform throws. They keep their own domain and code, which callers record as is.
class TranslationError : public std::exception {
public:
    // Case order is the error code.
    enum class Kind {
        unsupportedSourceLanguage,
        unsupportedTargetLanguage,
        unsupportedLanguagePairing,
        notInstalled,
        alreadyCancelled,
        unableToIdentifyLanguage,
        nothingToTranslate,
        internalError,
    };

    static constexpr std::string_view domain = "Translation.TranslationError";

    explicit TranslationError(Kind kind, std::optional<std::string> failureReason = std::nullopt);

    Kind kind() const { return kind_; }
    int code() const { return static_cast<int>(kind_); }
    const std::string& message() const { return message_; }
    const std::optional<std::string>& failureReason() const { return failureReason_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    Kind kind_;
    std::string message_;
    std::optional<std::string> failureReason_;
};

}  // namespace lumenvale
