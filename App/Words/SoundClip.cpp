#include "App/Words/SoundClip.hpp"

#include <cstdint>
#include <limits>
#include <optional>

namespace lumenvale {
namespace {

std::uint64_t clipLittleEndian32(std::string_view bytes, std::size_t at) {
    std::uint64_t value = 0;
    for (std::size_t i = 4; i-- > 0;) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

std::uint64_t clipBigEndian(std::string_view bytes, std::size_t at, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// Where the ID3v2 tags that follow one another from `at` end, or none when one claims more bytes than there are.
std::optional<std::size_t> id3TagsEnd(std::string_view bytes, std::size_t at) {
    while (bytes.size() - at >= 10 && bytes.substr(at, 3) == "ID3") {
        std::uint64_t size = 0;
        for (std::size_t i = 6; i < 10; ++i) {
            const auto byte = static_cast<std::uint8_t>(bytes[at + i]);
            if (byte & 0x80) return std::nullopt;
            size = size << 7 | byte;
        }
        const bool footer = static_cast<std::uint8_t>(bytes[at + 5]) & 0x10;
        const std::uint64_t end = at + 10 + size + (footer ? 10 : 0);
        if (end > bytes.size()) return std::nullopt;
        at = static_cast<std::size_t>(end);
    }
    return at;
}

bool mp3HeaderFits(std::string_view bytes) {
    const auto frames = id3TagsEnd(bytes, 0);
    if (!frames) return false;
    if (*frames > 0) return true;
    // Without a tag the first bytes are a frame's sync word.
    return bytes.size() >= 2 && static_cast<std::uint8_t>(bytes[0]) == 0xFF &&
           (static_cast<std::uint8_t>(bytes[1]) & 0xE0) == 0xE0;
}

// RIFF chunks sit on even offsets. The audio chunk may run to the end (a stated size of 0 or one past the end);
// every other chunk, and an ID3 tag inside one, is whole.
bool wavChunksFit(std::string_view bytes) {
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") return false;
    std::size_t at = 12;
    while (at < bytes.size() && bytes.size() - at >= 8) {
        const std::string_view id = bytes.substr(at, 4);
        const std::uint64_t size = clipLittleEndian32(bytes, at + 4);
        const std::uint64_t end = at + 8 + size;
        if (id == "data" && (size == 0 || end > bytes.size())) return true;
        if (end > bytes.size()) return false;
        if (id == "id3 " || id == "ID3 ") {
            const auto tags = id3TagsEnd(bytes.substr(0, static_cast<std::size_t>(end)), at + 8);
            if (!tags) return false;
        }
        at = static_cast<std::size_t>(end + (end & 1));
    }
    return true;
}

// The top-level boxes of an MP4, the first its file type, each whole (a size of 0 runs to the end).
bool mp4BoxesFit(std::string_view bytes) {
    if (bytes.size() < 8 || bytes.substr(4, 4) != "ftyp") return false;
    std::size_t at = 0;
    while (bytes.size() - at >= 8) {
        std::uint64_t size = clipBigEndian(bytes, at, 4);
        std::uint64_t header = 8;
        if (size == 0) return true;
        if (size == 1) {
            if (bytes.size() - at < 16) return false;
            size = clipBigEndian(bytes, at + 8, 8);
            header = 16;
        }
        if (size < header || size > bytes.size() - at) return false;
        at += static_cast<std::size_t>(size);
    }
    return true;
}

}  // namespace

bool SoundClip::hasPlausibleHeader(std::string_view bytes) {
    if (bytes.starts_with("RIFF")) return wavChunksFit(bytes);
    // An Ogg page states at most 255 segments of 255 bytes: nothing in its header can claim more.
    if (bytes.starts_with("OggS")) return bytes.size() >= 27 && bytes[4] == 0;
    if (bytes.size() >= 8 && bytes.substr(4, 4) == "ftyp") return mp4BoxesFit(bytes);
    return mp3HeaderFits(bytes);
}

const std::vector<std::string>& SoundClip::allowedDemuxers() {
    // "mov" is FFmpeg's demuxer of MP4 and M4A.
    static const std::vector<std::string> names = {"mp3", "mov", "wav", "ogg"};
    return names;
}

std::unique_ptr<AudioFileReader> SoundClip::openPlayable(std::shared_ptr<const std::string> bytes) {
    if (!bytes || bytes->size() > maximumBytes || !hasPlausibleHeader(*bytes)) return nullptr;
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
