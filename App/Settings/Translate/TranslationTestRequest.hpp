#pragma once
#include <string>

namespace lumenvale {

// One hand-over of the translation test to the bridge. A fresh `id` every time: the bridge tells runs apart by it.
struct TranslationTestRequest {
    std::string id;
    std::string source;  // language code, always the live source "en"
    std::string target;  // the target language when the test started
    std::string text;

    friend bool operator==(const TranslationTestRequest&, const TranslationTestRequest&) = default;
};

}  // namespace lumenvale
