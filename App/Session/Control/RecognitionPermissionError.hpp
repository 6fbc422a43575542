#pragma once
#include <exception>
#include <string>
#include <string_view>

namespace lumenvale {

// Why a session may not start: a permission it needs was refused. Domain "Lumenvale"; the code says which
// permission; the localised description tells the user where to allow it.
class RecognitionPermissionError : public std::exception {
public:
    enum class Code { microphoneDenied = 2, speechRecognitionDenied = 3 };

    static constexpr std::string_view domain = "Lumenvale";

    explicit RecognitionPermissionError(Code code);

    Code code() const { return code_; }
    int codeValue() const { return static_cast<int>(code_); }
    // Localised once on first use, per code.
    const std::string& localizedDescription() const;
    const char* what() const noexcept override { return localizedDescription().c_str(); }

    friend bool operator==(const RecognitionPermissionError& a, const RecognitionPermissionError& b) {
        return a.code_ == b.code_;
    }

private:
    Code code_;
};

}  // namespace lumenvale
