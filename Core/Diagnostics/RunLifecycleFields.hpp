#pragma once
#include <map>
#include <string>

#include "Core/Diagnostics/DiagnosticsFieldValue.hpp"

namespace lumenvale {

// Turns a step's loose fields into the text-only fields of a lifecycle record.
namespace RunLifecycleFields {

// Every key kept: texts as they are, booleans "true"/"false", integers their digits, doubles their shortest text
// that reads back ("2.5", "3.0", "inf"), UUIDs upper-case, paths as paths, anything else its description.
std::map<std::string, std::string> stringify(const DiagnosticsFieldMap& fields);

}  // namespace RunLifecycleFields

}  // namespace lumenvale
