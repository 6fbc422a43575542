#pragma once
#include <exception>
#include <string>

namespace lumenvale {

// Reported by the live runtime when it has no translator to work with.
class TranslatorRuntimeError : public std::exception {
public:
    enum class Kind { translatorUnavailable };

    explicit TranslatorRuntimeError(Kind kind = Kind::translatorUnavailable);

    Kind kind() const { return kind_; }
    int code() const { return static_cast<int>(kind_); }
    const std::string& errorDescription() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const TranslatorRuntimeError& a, const TranslatorRuntimeError& b) {
        return a.kind_ == b.kind_;
    }

private:
    Kind kind_;
    std::string description_;
};

}  // namespace lumenvale
