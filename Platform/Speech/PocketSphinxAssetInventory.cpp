/*
 * Judges whether a locale's speech model is installed by testing each of its file paths. With all
 * present the answer is null, the first missing one gives a request that throws when run, and a
 * locale the model table does not know throws at once. Nothing is remembered between queries, so
 * files added later count at the next one.
 */
#include "Platform/Speech/PocketSphinxAssetInventory.hpp"

#include <filesystem>
#include <system_error>

#include "Platform/Speech/SpeechAnalyzerError.hpp"
#include "Platform/Speech/SpeechModelTable.hpp"

namespace lumenvale {

namespace {

// The files are missing and cannot be fetched: installing can only fail.
class MissingModelRequest final : public SpeechAssetInstallationRequest {
public:
    explicit MissingModelRequest(std::string locale) : locale_(std::move(locale)) {}
    void downloadAndInstall() override {
        throw SpeechAnalyzerError(SpeechAnalyzerError::Code::assetsNotInstalled, locale_);
    }

private:
    std::string locale_;
};

}  // namespace

PocketSphinxAssetInventory::PocketSphinxAssetInventory(std::string modelFolder)
    : modelFolder_(std::move(modelFolder)), fileExists_([](const std::string& path) {
          // The overload with an error code returns false instead of throwing, so a path that
          // cannot be checked counts as missing.
          std::error_code error;
          return std::filesystem::exists(path, error);
      }) {}

PocketSphinxAssetInventory::PocketSphinxAssetInventory(FileExists fileExists)
    : modelFolder_(SpeechModelTable::debianModelFolder), fileExists_(std::move(fileExists)) {}

std::unique_ptr<SpeechAssetInstallationRequest> PocketSphinxAssetInventory::assetInstallationRequest(
    const std::string& localeIdentifier) {
    const auto model = SpeechModelTable::modelFor(localeIdentifier, modelFolder_);
    if (!model) throw SpeechAnalyzerError(SpeechAnalyzerError::Code::unsupportedLocale, localeIdentifier);
    for (const auto& path : model->paths()) {
        if (!fileExists_(path)) return std::make_unique<MissingModelRequest>(localeIdentifier);
    }
    return nullptr;
}

}  // namespace lumenvale
