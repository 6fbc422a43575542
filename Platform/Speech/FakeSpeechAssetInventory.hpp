/*
 * Keeps a scripted answer per locale and counts what was asked. Tests write entries with setState,
 * the query reads them, and the requests it hands out add to the install count, all under one
 * mutex.
 */
#pragma once
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "Platform/Speech/SpeechAssetInventory.hpp"

namespace lumenvale {

// Scripted model assets for tests: per locale, installed, installable, failing to install, or unsupported.
class FakeSpeechAssetInventory final : public SpeechAssetInventory {
public:
    enum class State { installed, installable, installFails, unsupported };

    void setState(const std::string& localeIdentifier, State state, std::exception_ptr error = nullptr);
    int queries() const;
    int installs() const;

    std::unique_ptr<SpeechAssetInstallationRequest> assetInstallationRequest(
        const std::string& localeIdentifier) override;

private:
    struct Entry {
        State state = State::installed;
        // Null lets installFails and unsupported throw a default error naming the locale.
        std::exception_ptr error;
    };
    // Nested, so it can reach the private mutex and install count.
    class Request;

    mutable std::mutex mutex_;
    std::map<std::string, Entry> entries_;  // absent: installed
    int queries_ = 0;
    int installs_ = 0;
};

}  // namespace lumenvale
