#include "App/Words/SoundClip.hpp"

#include <limits>

namespace lumenvale {

const std::vector<std::string>& SoundClip::allowedDemuxers() {
    // "mov" is FFmpeg's demuxer of MP4 and M4A.
    static const std::vector<std::string> names = {"mp3", "mov", "wav", "ogg"};
    return names;
}

std::unique_ptr<AudioFileReader> SoundClip::openPlayable(std::shared_ptr<const std::string> bytes) {
    auto reader = AudioFileReader::openMemory(std::move(bytes), allowedDemuxers());
    if (!reader) return nullptr;
    std::vector<float> firstFrame(static_cast<std::size_t>(reader->format().channelCount));
    if (reader->read(firstFrame) != 1) return nullptr;
    // The engine seeks to the segment's start before it plays, so the frame read here is heard too.
    return reader;
}

std::unique_ptr<SoundClip> SoundClip::play(std::unique_ptr<AudioFileReader> reader, std::unique_ptr<AudioOutput> output,
                                           std::function<void()> onEnd) {
    if (!reader || !output) return nullptr;
    std::unique_ptr<SoundClip> clip(new SoundClip());
    clip->engine_ = std::make_unique<AudioPlaybackEngine>(std::move(reader), std::move(output));
    if (!clip->engine_->start()) return nullptr;
    // The whole clip, however long: the segment ends where the reader does. A compressed clip's stated length is
    // only an estimate.
    clip->engine_->scheduleSegment(0, std::numeric_limits<std::int64_t>::max() / 4, std::move(onEnd));
    if (!clip->engine_->play()) return nullptr;
    return clip;
}

}  // namespace lumenvale
