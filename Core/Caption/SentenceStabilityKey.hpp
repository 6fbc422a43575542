#pragma once
#include <string>
#include <string_view>

namespace lumenvale {

// The key on which two sentences count as the same for freezing, soft captions and duplicate checks, so that a
// recogniser changing only case, punctuation or spacing does not make a sentence new.
namespace SentenceStabilityKey {

// Lower-cased, with . , ? ! ; : " ' … — - ， 。 ？ ！ ； 、 removed, white-space runs made one blank, trimmed.
// The result is in NFC, so equal keys mean canonically equivalent texts.
std::string normalize(std::string_view text);

}  // namespace SentenceStabilityKey

}  // namespace lumenvale
