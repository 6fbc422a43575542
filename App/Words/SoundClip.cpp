#include "App/Words/SoundClip.hpp"

#include <algorithm>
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

// What an MPEG audio frame header at `at` states, read as FFmpeg reads it; none when the four bytes are no header
// it decodes (reserved layer, rate or bit rate, or free format, whose length no header states).
struct MpegAudioFrame {
    int channels = 0;
    int sampleRate = 0;
    std::size_t bytes = 0;
};

std::optional<MpegAudioFrame> mpegAudioFrameAt(std::string_view bytes, std::size_t at) {
    if (bytes.size() - at < 4) return std::nullopt;
    const auto header = static_cast<std::uint32_t>(clipBigEndian(bytes, at, 4));
    const unsigned versionBits = header >> 19 & 3;
    const unsigned layerBits = header >> 17 & 3;
    const unsigned bitRateIndex = header >> 12 & 15;
    const unsigned rateIndex = header >> 10 & 3;
    if ((header & 0xFFE00000) != 0xFFE00000 || versionBits == 1 || layerBits == 0 || bitRateIndex == 0 ||
        bitRateIndex == 15 || rateIndex == 3) {
        return std::nullopt;
    }
    // Version bits 11 are MPEG 1, 10 MPEG 2 (half its rates), 00 MPEG 2.5 (a quarter); 01 is reserved.
    const bool mpeg1 = versionBits == 3;
    const unsigned rateShift = mpeg1 ? 0 : (versionBits == 2 ? 1 : 2);
    static constexpr int baseRates[] = {44100, 48000, 32000};
    const int rate = baseRates[rateIndex] >> rateShift;
    // Kilobits per second by bit rate index, for MPEG 1 layers I-III, then MPEG 2 and 2.5 layer I, then II and III.
    static constexpr int kilobits[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
    };
    const unsigned layer = 4 - layerBits;
    const int bitRate = kilobits[mpeg1 ? layer - 1 : std::min(layer, 2u) + 2][bitRateIndex];
    const int padding = header >> 9 & 1;
    int frameBytes = 0;
    if (layer == 1) {
        frameBytes = (bitRate * 12000 / rate + padding) * 4;
    } else if (layer == 2 || mpeg1) {
        frameBytes = bitRate * 144000 / rate + padding;
    } else {
        frameBytes = bitRate * 72000 / rate + padding;
    }
    const bool mono = (header >> 6 & 3) == 3;
    return MpegAudioFrame{mono ? 1 : 2, rate, static_cast<std::size_t>(frameBytes)};
}

// Without a tag in front, the first bytes of an MP3 are a frame's sync word. Each frame states its own channels and
// rate, and the decoder goes wrong on one that changes them part way; a clip is one recording, so every frame must
// state those of the first. The frames are found as FFmpeg's parser finds them: one after another, and past bytes
// that are no frame, the next header wherever it starts.
bool mp3FramesFit(std::string_view bytes) {
    if (bytes.size() < 2 || static_cast<std::uint8_t>(bytes[0]) != 0xFF ||
        (static_cast<std::uint8_t>(bytes[1]) & 0xE0) != 0xE0) {
        return false;
    }
    std::optional<MpegAudioFrame> first;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto frame = mpegAudioFrameAt(bytes, at);
        if (!frame) {
            ++at;
            continue;
        }
        if (!first) {
            first = frame;
        } else if (frame->channels != first->channels || frame->sampleRate != first->sampleRate) {
            return false;
        }
        // A frame is never shorter than its header, so the walk always moves on; the last one may be cut short.
        at += frame->bytes;
    }
    return true;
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

bool isMp4Container(std::string_view type) {
    for (const char* name : {"moov", "trak", "mdia", "minf", "stbl", "dinf", "edts", "moof", "traf", "mvex"}) {
        if (type == name) return true;
    }
    return false;
}

// Whether a table box holds the entries its count states: the demuxer allocates the whole table from the count
// before it reads a single entry. A run of fragment samples that states no field of its own still has each sample
// in the clip, so `clipBytes` bounds its count.
bool mp4TableFits(std::string_view type, std::string_view payload, std::size_t clipBytes) {
    const auto version = payload.empty() ? 0 : static_cast<std::uint8_t>(payload[0]);
    const auto fits = [&](std::size_t countAt, std::uint64_t entryBytes) {
        if (payload.size() < countAt + 4) return false;
        return clipBigEndian(payload, countAt, 4) * entryBytes <= payload.size() - countAt - 4;
    };
    if (type == "stts" || type == "ctts" || type == "co64") return fits(4, 8);
    if (type == "stco" || type == "stss" || type == "stps") return fits(4, 4);
    if (type == "stsc" || type == "dref") return fits(4, 12);
    if (type == "elst") return fits(4, version == 1 ? 20 : 12);
    if (type == "sbgp") return fits(version == 1 ? 12 : 8, 8);
    if (type == "sgpd") return fits(version == 0 ? 8 : 12, 1);
    if (type == "stsz") {
        if (payload.size() < 12) return false;
        // Samples of one size state no table.
        return clipBigEndian(payload, 4, 4) != 0 || fits(8, 4);
    }
    if (type == "stz2") {
        if (payload.size() < 12) return false;
        const std::uint64_t bits = clipBigEndian(payload, 8, 4) * static_cast<std::uint8_t>(payload[7]);
        return bits <= (payload.size() - 12) * 8;
    }
    if (type == "trun") {
        if (payload.size() < 8) return false;
        const std::uint64_t flags = clipBigEndian(payload, 1, 3);
        const std::size_t fixed = 8 + ((flags & 0x1) ? 4 : 0) + ((flags & 0x4) ? 4 : 0);
        std::uint64_t perSample = 0;
        for (std::uint64_t field = 0x100; field <= 0x800; field <<= 1) perSample += (flags & field) ? 4 : 0;
        if (payload.size() < fixed) return false;
        const std::uint64_t count = clipBigEndian(payload, 4, 4);
        return perSample == 0 ? count <= clipBytes : count * perSample <= payload.size() - fixed;
    }
    return true;
}

// One box of an MP4: its type and what it holds.
struct Mp4Box {
    std::string_view type;
    std::string_view payload;
};

// Calls `visit` with each box of `boxes` in turn while it returns true. False when a box does not fit the bytes
// (a size of 0 runs to the end) or `visit` refused one.
template <typename Visit>
bool eachMp4Box(std::string_view boxes, Visit&& visit) {
    std::size_t at = 0;
    while (boxes.size() - at >= 8) {
        std::uint64_t size = clipBigEndian(boxes, at, 4);
        std::uint64_t header = 8;
        if (size == 1) {
            if (boxes.size() - at < 16) return false;
            size = clipBigEndian(boxes, at + 8, 8);
            header = 16;
        } else if (size == 0) {
            size = boxes.size() - at;
        }
        if (size < header || size > boxes.size() - at) return false;
        const Mp4Box box{boxes.substr(at + 4, 4), boxes.substr(at + header, static_cast<std::size_t>(size - header))};
        if (!visit(box)) return false;
        at += static_cast<std::size_t>(size);
    }
    return true;
}

// Whether the samples a track's tables state together lie in the clip, each at least a byte long. The demuxer
// makes an index entry for every sample the tables state, before it reads any: the count of a constant sample size
// has no table behind it, and neither has the number of samples each chunk holds. Reads the tables whole, as
// mp4TableFits found them; of a table stated twice the demuxer keeps the last, and so does this.
bool mp4SamplesFit(std::string_view sampleTables, std::size_t clipBytes) {
    std::uint64_t sampleSize = 0;
    std::uint64_t chunks = 0;
    std::string_view chunkRuns;
    const bool sizesFit = eachMp4Box(sampleTables, [&](const Mp4Box& box) {
        if (box.type == "stsz") {
            sampleSize = clipBigEndian(box.payload, 4, 4);
            return sampleSize == 0 || clipBigEndian(box.payload, 8, 4) * sampleSize <= clipBytes;
        }
        if (box.type == "stz2") sampleSize = 0;
        if (box.type == "stco" || box.type == "co64") chunks = clipBigEndian(box.payload, 4, 4);
        if (box.type == "stsc") chunkRuns = box.payload.substr(8, clipBigEndian(box.payload, 4, 4) * 12);
        return true;
    });
    if (!sizesFit) return false;
    // The chunks in order, each holding the samples of the run it belongs to; a run lasts until the chunk the next
    // one starts at.
    const std::uint64_t samplesAllowed = clipBytes / std::max<std::uint64_t>(sampleSize, 1);
    std::uint64_t samples = 0;
    std::size_t run = 0;
    const std::size_t runs = chunkRuns.size() / 12;
    for (std::uint64_t chunk = 1; chunk <= chunks && runs > 0; ++chunk) {
        if (run + 1 < runs && clipBigEndian(chunkRuns, (run + 1) * 12, 4) == chunk) ++run;
        samples += clipBigEndian(chunkRuns, run * 12 + 4, 4);
        if (samples > samplesAllowed) return false;
    }
    return true;
}

// Boxes that follow one another, each whole, and inside the containers on the way to the sample tables every
// table whole too, and the samples a track's tables state together within the clip.
bool mp4BoxesFit(std::string_view boxes, std::size_t clipBytes, int depth) {
    return eachMp4Box(boxes, [&](const Mp4Box& box) {
        if (!isMp4Container(box.type)) return mp4TableFits(box.type, box.payload, clipBytes);
        return depth < 8 && mp4BoxesFit(box.payload, clipBytes, depth + 1) &&
               (box.type != "stbl" || mp4SamplesFit(box.payload, clipBytes));
    });
}

// An MP4 starts with its file type.
bool mp4Fits(std::string_view bytes) {
    return bytes.size() >= 8 && bytes.substr(4, 4) == "ftyp" && mp4BoxesFit(bytes, bytes.size(), 0);
}

}  // namespace

bool SoundClip::hasPlausibleHeader(std::string_view bytes) {
    // A decoder skips leading ID3 tags before it probes, so what follows them is a container of its own.
    const auto tagsEnd = id3TagsEnd(bytes, 0);
    if (!tagsEnd) return false;
    bytes.remove_prefix(*tagsEnd);
    if (bytes.starts_with("RIFF")) return wavChunksFit(bytes);
    // An Ogg page states at most 255 segments of 255 bytes: nothing in its header can claim more.
    if (bytes.starts_with("OggS")) return bytes.size() >= 27 && bytes[4] == 0;
    if (bytes.size() >= 8 && bytes.substr(4, 4) == "ftyp") return mp4Fits(bytes);
    return mp3FramesFit(bytes);
}

const std::vector<std::string>& SoundClip::allowedDemuxers() {
    // "mov" is FFmpeg's demuxer of MP4 and M4A.
    static const std::vector<std::string> names = {"mp3", "mov", "wav", "ogg"};
    return names;
}

std::unique_ptr<AudioFileReader> SoundClip::openPlayable(std::shared_ptr<const std::string> bytes) {
    if (!bytes || bytes->size() > maximumBytes || !hasPlausibleHeader(*bytes)) return nullptr;
    auto reader = AudioFileReader::openMemory(std::move(bytes), allowedDemuxers());
    if (!reader || reader->sourceFormat().sampleRate < minimumSampleRate) return nullptr;
    std::vector<float> firstFrame(static_cast<std::size_t>(reader->format().channelCount));
    if (reader->read(firstFrame) != 1) return nullptr;
    // The engine seeks to the segment's start before it plays: a clip that cannot go back there, or plays nothing
    // from there, would be heard from somewhere else or not at all.
    if (!reader->seek(0) || reader->read(firstFrame) != 1) return nullptr;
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
