/*
 * Supplies the shared idle frame and compares frames by their revisions and small fields, so the
 * cost doesn't depend on how many rows they hold.
 */
#include "App/Session/Display/LiveCaptionDisplayFrame.hpp"

#include "App/Session/Shared/LiveCaptionUserMessages.hpp"

namespace lumenvale {

const LiveCaptionDisplayFrame& LiveCaptionDisplayFrame::empty() {
    // Built once, on the first call; the returned reference stays valid for later callers.
    static const LiveCaptionDisplayFrame frame = [] {
        LiveCaptionDisplayFrame made;
        made.statusMessage = LiveCaptionUserMessages::idleTitle();
        return made;
    }();
    return frame;
}

bool operator==(const LiveCaptionDisplayFrame& a, const LiveCaptionDisplayFrame& b) {
    // The integer revisions come first, so a changed row ends the comparison before a string is
    // read.
    return a.sourceRevision == b.sourceRevision && a.translationRevision == b.translationRevision &&
           a.ghostTranslationText == b.ghostTranslationText &&
           a.ghostTranslationSourceText == b.ghostTranslationSourceText && a.statusMessage == b.statusMessage &&
           a.recognitionNotice == b.recognitionNotice && a.soundHeard == b.soundHeard &&
           a.sessionPhase == b.sessionPhase && a.translationStatus == b.translationStatus;
}

}  // namespace lumenvale
