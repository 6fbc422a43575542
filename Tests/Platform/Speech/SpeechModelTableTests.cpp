/*
 * Checks how a locale identifier is turned into the paths of the speech model files. The
 * recognition locales on offer share the en-US model, a second argument swaps the root folder, and
 * identifiers match whatever their case and with an underscore in place of the hyphen.
 */
#include <gtest/gtest.h>

#include "Core/Caption/ModelCatalog.hpp"
#include "Platform/Speech/SpeechModelTable.hpp"

namespace lumenvale {
namespace {

TEST(SpeechModelTable, EveryCatalogueLocaleUsesTheOneEnglishModel) {
    const auto us = SpeechModelTable::modelFor("en-US");
    ASSERT_TRUE(us);
    EXPECT_EQ(us->acousticModel, "/usr/share/pocketsphinx/model/en-us/en-us");
    for (const auto& option : ModelCatalog::recognitionOptions()) {
        EXPECT_EQ(SpeechModelTable::modelFor(option.engine.localeIdentifier), us) << option.id;
    }
}

TEST(SpeechModelTable, AnotherModelFolderHoldsTheSameFiles) {
    EXPECT_EQ(SpeechModelTable::modelFor("en-GB", "/tmp/models"),
              (SpeechModelFiles{"/tmp/models/en-us/en-us", "/tmp/models/en-us/en-us.lm.bin",
                                "/tmp/models/en-us/cmudict-en-us.dict"}));
}

TEST(SpeechModelTable, LocaleSpellings) {
    struct Case {
        const char* identifier;
        bool served;
    };
    // A bare language without a region gets no model, and neither does a string that merely begins
    // with a served locale.
    for (const auto& c : {Case{"en_GB", true}, Case{"EN-au", true}, Case{"en-us", true}, Case{"en", false},
                          Case{"fr-FR", false}, Case{"", false}, Case{"en-US/../../etc", false}}) {
        EXPECT_EQ(SpeechModelTable::modelFor(c.identifier).has_value(), c.served) << c.identifier;
    }
}

}  // namespace
}  // namespace lumenvale
