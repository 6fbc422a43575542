#pragma once
#include <optional>
#include <string>

#include "App/Settings/Translate/TranslationTestRequest.hpp"

namespace lumenvale {

// What the translation pane shows of its test. Written by the pane's own stage and by the bridge, on the main
// executor only.
struct TranslationTestState {
    std::string testResult;  // empty while there is no translation
    std::string testStatus;
    bool isTestingTranslation = false;
    // The request handed to the bridge last; never cleared.
    std::optional<TranslationTestRequest> pendingTranslationTest;
};

}  // namespace lumenvale
