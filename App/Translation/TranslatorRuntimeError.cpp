/*
 * Fixes the error's description at construction; the text is the same whatever the kind.
 */
#include "App/Translation/TranslatorRuntimeError.hpp"

#include "Core/Translation/TranslationSupport.hpp"

namespace lumenvale {

TranslatorRuntimeError::TranslatorRuntimeError(Kind kind)
    : kind_(kind), description_(TranslationSupport::apertiumOfflineUnsupportedMessage()) {}

}  // namespace lumenvale
