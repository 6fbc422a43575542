#pragma once
#include <functional>
#include <memory>
#include <string>

#include "Platform/Speech/SpeechAssetInventory.hpp"

namespace lumenvale {

// Model assets as Debian installs them: a locale is installed when every file of its model exists. Nothing is
// ever downloaded; a missing model fails its installation request with a hint at the package to install.
class PocketSphinxAssetInventory final : public SpeechAssetInventory {
public:
    using FileExists = std::function<bool(const std::string& path)>;

    PocketSphinxAssetInventory();
    explicit PocketSphinxAssetInventory(FileExists fileExists);

    std::unique_ptr<SpeechAssetInstallationRequest> assetInstallationRequest(
        const std::string& localeIdentifier) override;

private:
    FileExists fileExists_;
};

}  // namespace lumenvale
