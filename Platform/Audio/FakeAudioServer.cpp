#include "Platform/Audio/FakeAudioServer.hpp"

#include <algorithm>
#include <utility>

namespace lumenvale {
namespace {
// Status for a lookup of something the server does not hold (PulseAudio's "no such entity").
constexpr int noEntity = 5;
}  // namespace

class FakeAudioServer::Backend final : public AudioCaptureBackend {
public:
    explicit Backend(std::shared_ptr<FakeAudioServer> server) : server_(std::move(server)) {}
    ~Backend() override {
        // Like the real backend, a dropped backend takes down what it still holds.
        if (streamCreated_ || connected_) {
            std::lock_guard lock(server_->mutex_);
            if (streamCreated_) --server_->openStreams_;
            if (connected_) --server_->openConnections_;
        }
        dropHandler();
    }

    bool supportsFormat(const AudioFormat& format) const override {
        return format.isValid() && format.sampleRate == static_cast<double>(static_cast<long long>(format.sampleRate));
    }
    std::string errorText(int status) const override { return "fake error " + std::to_string(status); }
    int connect() override {
        if (int status = server_->record(Step::connect)) return status;
        std::lock_guard lock(server_->mutex_);
        connected_ = true;
        ++server_->openConnections_;
        return 0;
    }
    int serverInfo(AudioServerInfo& info) override {
        if (int status = server_->record(Step::serverInfo)) return status;
        std::lock_guard lock(server_->mutex_);
        info = server_->serverInfo_;
        return 0;
    }
    int sources(std::vector<AudioSourceInfo>& list) override {
        if (int status = server_->record(Step::sources)) return status;
        std::lock_guard lock(server_->mutex_);
        list = server_->sources_;
        return 0;
    }
    int sourceInfo(const std::string& name, AudioSourceInfo& info) override {
        if (int status = server_->record(Step::sourceInfo)) return status;
        std::lock_guard lock(server_->mutex_);
        auto found = std::find_if(server_->sources_.begin(), server_->sources_.end(),
                                  [&](const AudioSourceInfo& source) { return source.name == name; });
        if (found == server_->sources_.end()) return noEntity;
        info = *found;
        return 0;
    }
    int sinkInfo(const std::string& name, AudioSinkInfo& info) override {
        if (int status = server_->record(Step::sinkInfo)) return status;
        std::lock_guard lock(server_->mutex_);
        auto found = std::find_if(server_->sinks_.begin(), server_->sinks_.end(),
                                  [&](const AudioSinkInfo& sink) { return sink.name == name; });
        if (found == server_->sinks_.end()) return noEntity;
        info = *found;
        return 0;
    }
    int createStream(const std::string& streamName, const AudioFormat& format, std::size_t framesPerBuffer) override {
        if (int status = server_->record(Step::createStream)) return status;
        std::lock_guard lock(server_->mutex_);
        streamCreated_ = true;
        ++server_->openStreams_;
        server_->lastStream_ = StreamRequest{streamName, format, framesPerBuffer, {}};
        return 0;
    }
    int connectStream(const std::string& sourceName, BufferHandler onBuffer) override {
        if (int status = server_->record(Step::connectStream)) return status;
        std::lock_guard lock(server_->mutex_);
        if (server_->lastStream_) server_->lastStream_->sourceName = sourceName;
        handler_ = std::move(onBuffer);
        return 0;
    }
    void setStreamLostHandler(StreamLostHandler onLost) override {
        std::lock_guard lock(server_->deliveryMutex_);
        lostHandler_ = std::move(onLost);
    }
    void setOverrunHandler(OverrunHandler onOverrun) override {
        std::lock_guard lock(server_->deliveryMutex_);
        overrunHandler_ = std::move(onOverrun);
    }
    int startStream() override {
        if (int status = server_->record(Step::startStream)) return status;
        std::lock_guard lock(server_->deliveryMutex_);
        server_->startedHandler_ = handler_;
        server_->startedLostHandler_ = lostHandler_;
        server_->startedOverrunHandler_ = overrunHandler_;
        server_->startedFormat_ = server_->lastStreamFormat();
        server_->startedBackend_ = this;
        return 0;
    }
    void stopStream() override {
        server_->record(Step::stopStream);
        dropHandler();
    }
    void disconnectStream() override {
        server_->record(Step::disconnectStream);
        dropHandler();
        handler_ = nullptr;
        std::lock_guard lock(server_->deliveryMutex_);
        lostHandler_ = nullptr;
    }
    void releaseStream() override {
        server_->record(Step::releaseStream);
        std::lock_guard lock(server_->mutex_);
        if (streamCreated_) --server_->openStreams_;
        streamCreated_ = false;
    }
    void disconnect() override {
        server_->record(Step::disconnect);
        std::lock_guard lock(server_->mutex_);
        if (connected_) --server_->openConnections_;
        connected_ = false;
    }

private:
    void dropHandler() {
        std::lock_guard lock(server_->deliveryMutex_);
        if (server_->startedBackend_ == this) {
            server_->startedHandler_ = nullptr;
            server_->startedLostHandler_ = nullptr;
            server_->startedOverrunHandler_ = nullptr;
            server_->startedBackend_ = nullptr;
        }
    }

    std::shared_ptr<FakeAudioServer> server_;
    BufferHandler handler_;
    StreamLostHandler lostHandler_;
    OverrunHandler overrunHandler_;
    bool connected_ = false;
    bool streamCreated_ = false;
};

std::string_view FakeAudioServer::toString(Step step) {
    switch (step) {
        case Step::connect:
            return "connect";
        case Step::serverInfo:
            return "serverInfo";
        case Step::sources:
            return "sources";
        case Step::sourceInfo:
            return "sourceInfo";
        case Step::sinkInfo:
            return "sinkInfo";
        case Step::createStream:
            return "createStream";
        case Step::connectStream:
            return "connectStream";
        case Step::startStream:
            return "startStream";
        case Step::stopStream:
            return "stopStream";
        case Step::disconnectStream:
            return "disconnectStream";
        case Step::releaseStream:
            return "releaseStream";
        case Step::disconnect:
            return "disconnect";
    }
    return "?";
}

std::shared_ptr<FakeAudioServer> FakeAudioServer::make() {
    return std::shared_ptr<FakeAudioServer>(new FakeAudioServer());
}

AudioCaptureBackendFactory FakeAudioServer::factory() {
    return [server = shared_from_this()]() -> std::unique_ptr<AudioCaptureBackend> {
        return std::make_unique<Backend>(server);
    };
}

int FakeAudioServer::record(Step step) {
    std::lock_guard lock(mutex_);
    calls_.emplace_back(toString(step));
    auto failure = failures_.find(step);
    return failure == failures_.end() ? 0 : failure->second;
}

void FakeAudioServer::setServerInfo(AudioServerInfo info) {
    std::lock_guard lock(mutex_);
    serverInfo_ = std::move(info);
}

void FakeAudioServer::setSources(std::vector<AudioSourceInfo> sources) {
    std::lock_guard lock(mutex_);
    sources_ = std::move(sources);
}

void FakeAudioServer::setSinks(std::vector<AudioSinkInfo> sinks) {
    std::lock_guard lock(mutex_);
    sinks_ = std::move(sinks);
}

void FakeAudioServer::failStep(Step step, int status) {
    std::lock_guard lock(mutex_);
    if (status == 0)
        failures_.erase(step);
    else
        failures_[step] = status;
}

std::vector<std::string> FakeAudioServer::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void FakeAudioServer::clearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

std::optional<FakeAudioServer::StreamRequest> FakeAudioServer::lastStream() const {
    std::lock_guard lock(mutex_);
    return lastStream_;
}

int FakeAudioServer::openConnections() const {
    std::lock_guard lock(mutex_);
    return openConnections_;
}

int FakeAudioServer::openStreams() const {
    std::lock_guard lock(mutex_);
    return openStreams_;
}

bool FakeAudioServer::deliver(AudioPCMBuffer buffer) {
    std::lock_guard lock(deliveryMutex_);
    if (!startedHandler_) return false;
    startedHandler_(std::move(buffer));
    return true;
}

AudioFormat FakeAudioServer::lastStreamFormat() const {
    std::lock_guard lock(mutex_);
    return lastStream_ ? lastStream_->format : AudioFormat{};
}

bool FakeAudioServer::overflow(std::size_t droppedFrames) {
    std::lock_guard lock(deliveryMutex_);
    if (!startedHandler_) return false;
    if (startedOverrunHandler_) startedOverrunHandler_(droppedFrames);
    // As a real stream hands them on: a second of zeros at a time.
    const auto second = static_cast<std::size_t>(std::max(1.0, startedFormat_.sampleRate));
    for (std::size_t left = droppedFrames; left > 0;) {
        const std::size_t zeros = std::min(left, second);
        startedHandler_(AudioPCMBuffer(startedFormat_, zeros));
        left -= zeros;
    }
    return true;
}

bool FakeAudioServer::loseStream(int status) {
    std::lock_guard lock(deliveryMutex_);
    if (!startedBackend_) return false;
    auto onLost = std::exchange(startedLostHandler_, nullptr);
    startedHandler_ = nullptr;
    startedBackend_ = nullptr;
    if (onLost) onLost(status);
    return true;
}

}  // namespace lumenvale
