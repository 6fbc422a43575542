#pragma once
#include <functional>
#include <memory>
#include <string>

#include "Platform/Speech/SpeechAssetInventory.hpp"
#include "Platform/Speech/SpeechModelTable.hpp"

namespace lumenvale {

// Model assets as Debian installs them: a locale is installed when every file of its model exists. Nothing is
// ever downloaded; a missing model fails its installation request with a hint at the package to install.
class PocketSphinxAssetInventory final : public SpeechAssetInventory {
public:
    using FileExists = std::function<bool(const std::string& path)>;

    // The models of the given folder (Debian's by default).
    explicit PocketSphinxAssetInventory(std::string modelFolder = std::string(SpeechModelTable::debianModelFolder));
    explicit PocketSphinxAssetInventory(FileExists fileExists);

    std::unique_ptr<SpeechAssetInstallationRequest> assetInstallationRequest(
        const std::string& localeIdentifier) override;

private:
    std::string modelFolder_;
    FileExists fileExists_;
};

}  // namespace lumenvale
