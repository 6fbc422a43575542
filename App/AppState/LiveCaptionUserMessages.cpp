/*
 * Holds the translated text in a function-local static, so the returned reference stays valid and
 * later calls skip the lookup.
 */
#include "App/AppState/LiveCaptionUserMessages.hpp"

#include "Core/Runtime/Localizer.hpp"

namespace lumenvale::LiveCaptionUserMessages {

const std::string& silentTitle() {
    static const std::string text = localized("没有听到系统声音");
    return text;
}

}  // namespace lumenvale::LiveCaptionUserMessages
