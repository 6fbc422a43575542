#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

#include "Core/Runtime/Executors/Executor.hpp"
#include "Platform/Translation/LanguageAvailability.hpp"

namespace lumenvale {

class ApertiumLanguageAvailability final : public LanguageAvailability {
public:
    ApertiumLanguageAvailability(std::filesystem::path dataDirectory, Executor& worker);

    Task<Status> status(std::string from, std::string to) override;

    // The installed mode file of a pair in the table, or none for a pair the table does not have.
    static std::optional<std::filesystem::path> modePath(const std::filesystem::path& dataDirectory,
                                                         std::string_view from, std::string_view to);

private:
    std::filesystem::path dataDirectory_;
    Executor& worker_;
};

}  // namespace lumenvale
