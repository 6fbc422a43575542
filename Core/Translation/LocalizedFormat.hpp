#pragma once
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace lumenvale {

// One value for a placeholder of a localised format: a text for "%@" or an integer for "%lld".
class LocalizedFormatValue {
public:
    LocalizedFormatValue(std::string_view text) : text_(text) {}
    LocalizedFormatValue(const std::string& text) : text_(text) {}
    LocalizedFormatValue(const char* text) : text_(text) {}
    LocalizedFormatValue(long long number);
    LocalizedFormatValue(int number) : LocalizedFormatValue(static_cast<long long>(number)) {}
    LocalizedFormatValue(long number) : LocalizedFormatValue(static_cast<long long>(number)) {}

    std::string_view text() const { return digitCount_ > 0 ? std::string_view(digits_, digitCount_) : text_; }

private:
    std::string_view text_;
    char digits_[24] = {};  // an integer's text, written with std::to_chars; copies keep their own
    std::size_t digitCount_ = 0;
};

// Fills the "%@" and "%lld" placeholders of a localised format in order, each with the next value; extra
// placeholders stay, extra values are ignored. Values are inserted as they are, never read as formats.
std::string localizedFormat(std::string format, std::initializer_list<LocalizedFormatValue> values);

}  // namespace lumenvale
