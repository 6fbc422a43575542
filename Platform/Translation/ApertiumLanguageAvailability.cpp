/*
 * Tells whether a language pair is unknown, known or installed by looking for its mode file on
 * disk. modePath needs only the pair table, so an unknown pair is answered without touching the
 * disk or the worker.
 */
#include "Platform/Translation/ApertiumLanguageAvailability.hpp"

#include "Core/Runtime/Tasks/Offload.hpp"
#include "Platform/Translation/ApertiumPairCatalog.hpp"

namespace lumenvale {

ApertiumLanguageAvailability::ApertiumLanguageAvailability(std::filesystem::path dataDirectory, Executor& worker)
    : dataDirectory_(std::move(dataDirectory)), worker_(worker) {}

std::optional<std::filesystem::path> ApertiumLanguageAvailability::modePath(const std::filesystem::path& dataDirectory,
                                                                            std::string_view from,
                                                                            std::string_view to) {
    const auto pair = ApertiumPairCatalog::pair(from, to);
    if (!pair) return std::nullopt;
    // English to Spanish gives modes/eng-spa.mode under the data directory.
    return dataDirectory / "modes" / (std::string(pair->modeName) + ".mode");
}

Task<LanguageAvailability::Status> ApertiumLanguageAvailability::status(std::string from, std::string to) {
    const auto path = modePath(dataDirectory_, from, to);
    if (!path) co_return Status::unsupported;
    // The lambda owns a copy of the path, so it does not depend on this coroutine's locals while
    // it runs on the worker.
    auto isInstalled = [file = *path] {
        std::error_code error;
        // With the error_code overload a failed lookup returns false instead of throwing, so the
        // pair then reads as supported.
        return std::filesystem::is_regular_file(file, error);
    };
    const bool installed = co_await offload(worker_, std::move(isInstalled));
    co_return installed ? Status::installed : Status::supported;
}

}  // namespace lumenvale
