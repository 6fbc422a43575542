#pragma once
#include <memory>
#include <string>
#include <vector>

#include "App/Translation/Translator.hpp"
#include "Core/Runtime/Tasks/Task.hpp"

namespace lumenvale {

// The menu's targets, in menu order, that the translator can translate into from the source language now (an
// installed pair). A target the same as the source is left out: it needs no pair.
Task<std::vector<std::string>> installedTranslationTargets(std::shared_ptr<Translator> translator);

}  // namespace lumenvale
