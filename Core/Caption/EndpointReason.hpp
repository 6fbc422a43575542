#pragma once

namespace lumenvale {

// Why a recognised utterance ended.
enum class EndpointReason { silence, hardLimit, manual, engineFinal };

}  // namespace lumenvale
