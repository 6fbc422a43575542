#include "Platform/Language/Cld2LanguageRecognizer.hpp"

#include <gtest/gtest.h>

namespace lumenvale {
namespace {

TEST(Cld2LanguageRecognizer, NamesTheDominantLanguage) {
    const auto& recognizer = Cld2LanguageRecognizer::shared();
    EXPECT_EQ(recognizer.dominantLanguage("the quick brown fox jumps over the lazy dog and then goes home to sleep"),
              "en");
    EXPECT_EQ(recognizer.dominantLanguage("今天天气很好，我们一起去公园散步，然后在湖边吃午饭。"), "zh-Hans");
    EXPECT_EQ(recognizer.dominantLanguage("el perro come la comida en la casa de mi hermano todos los días"), "es");
}

TEST(Cld2LanguageRecognizer, GivesNothingForTextWithoutLanguage) {
    const auto& recognizer = Cld2LanguageRecognizer::shared();
    EXPECT_EQ(recognizer.dominantLanguage(""), std::nullopt);
    EXPECT_EQ(recognizer.dominantLanguage("12345 67890 !!!"), std::nullopt);
}

}  // namespace
}  // namespace lumenvale
