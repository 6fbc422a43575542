/*
 * Answers asset queries from a table of scripted entries and counts queries and installs. The
 * entry's state decides between no request, a request that succeeds or throws when run, and a
 * throw from the query itself. A request counts its install in the inventory that made it, under
 * that inventory's mutex.
 */
#include "Platform/Speech/FakeSpeechAssetInventory.hpp"

#include "Platform/Speech/SpeechAnalyzerError.hpp"

namespace lumenvale {

class FakeSpeechAssetInventory::Request final : public SpeechAssetInstallationRequest {
public:
    // Holds a plain reference, so the inventory must outlive its requests. A null error makes the
    // install succeed.
    Request(FakeSpeechAssetInventory& owner, std::exception_ptr error) : owner_(owner), error_(error) {}
    void downloadAndInstall() override {
        {
            // Counted before the throw below, so a failed install adds to installs() too.
            std::lock_guard lock(owner_.mutex_);
            ++owner_.installs_;
        }
        if (error_) std::rethrow_exception(error_);
    }

private:
    FakeSpeechAssetInventory& owner_;
    std::exception_ptr error_;
};

void FakeSpeechAssetInventory::setState(const std::string& localeIdentifier, State state, std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    entries_[localeIdentifier] = Entry{state, error};
}

int FakeSpeechAssetInventory::queries() const {
    std::lock_guard lock(mutex_);
    return queries_;
}

int FakeSpeechAssetInventory::installs() const {
    std::lock_guard lock(mutex_);
    return installs_;
}

std::unique_ptr<SpeechAssetInstallationRequest> FakeSpeechAssetInventory::assetInstallationRequest(
    const std::string& localeIdentifier) {
    // Copied out under the lock, so a setState on another thread cannot change it during the
    // switch.
    Entry entry;
    {
        std::lock_guard lock(mutex_);
        ++queries_;
        if (auto it = entries_.find(localeIdentifier); it != entries_.end()) entry = it->second;
    }
    switch (entry.state) {
        case State::installed:
            return nullptr;
        case State::installable:
            // Installing leaves the entry alone: the locale stays installable until setState says
            // otherwise.
            return std::make_unique<Request>(*this, nullptr);
        case State::installFails:
            return std::make_unique<Request>(
                *this, entry.error ? entry.error
                                   : std::make_exception_ptr(SpeechAnalyzerError(
                                         SpeechAnalyzerError::Code::assetsNotInstalled, localeIdentifier)));
        case State::unsupported:
            if (entry.error) std::rethrow_exception(entry.error);
            throw SpeechAnalyzerError(SpeechAnalyzerError::Code::unsupportedLocale, localeIdentifier);
    }
    return nullptr;
}

}  // namespace lumenvale
