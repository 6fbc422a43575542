#pragma once
#include <memory>
#include <string>

namespace lumenvale {

// Installs the model assets of one locale. Blocking; throws SpeechAnalyzerError when they cannot be installed.
class SpeechAssetInstallationRequest {
public:
    virtual ~SpeechAssetInstallationRequest() = default;
    virtual void downloadAndInstall() = 0;
};

// What the speech models of this computer hold.
class SpeechAssetInventory {
public:
    virtual ~SpeechAssetInventory() = default;
    // Null when everything the locale needs is installed; throws SpeechAnalyzerError for a locale no model
    // serves. May touch the file system: call it off the main thread.
    virtual std::unique_ptr<SpeechAssetInstallationRequest> assetInstallationRequest(
        const std::string& localeIdentifier) = 0;
};

}  // namespace lumenvale
