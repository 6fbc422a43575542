/*
 * Creates, parses and prints 16-byte identifiers. random() first asks the process-wide generator,
 * if a ScopedGenerator has installed one, and otherwise fills the bytes from the kernel and stamps
 * the version and variant bits. Text conversion goes byte by byte, high nibble first, in both
 * directions. The installed generator is the only state shared between threads, and generatorMutex
 * guards each access to it.
 */
#include "Core/Runtime/Uuid.hpp"

#include <sys/random.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <random>
#include <utility>

namespace lumenvale {

namespace {

std::mutex generatorMutex;
// A function-local static is built on first use, so identifiers can be made during the static
// initialization of other files.
std::function<Uuid()>& installedGenerator() {
    static std::function<Uuid()> generator;
    return generator;
}

void fillRandom(Uuid::Bytes& bytes) {
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // getrandom() may deliver fewer bytes than asked, so the loop continues from where it
        // stopped. On an error the fallback below overwrites the whole array, including what was
        // already filled.
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled == bytes.size()) return;
    static thread_local std::mt19937_64 fallback{std::random_device{}()};
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(fallback());
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool isHyphenPosition(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

}  // namespace

Uuid Uuid::random() {
    std::function<Uuid()> generator;
    {
        std::lock_guard lock(generatorMutex);
        // Copied so it is called without the mutex; a generator that itself installs a guard or
        // calls random() would otherwise deadlock on it.
        generator = installedGenerator();
    }
    if (generator) return generator();
    Bytes bytes;
    fillRandom(bytes);
    // Only the high nibble changes: 0xAB becomes 0x0B, then 0x4B.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    // The top two bits become 10, so 0xFF turns into 0xBF and the digit printed there is 8, 9, A
    // or B.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return Uuid(bytes);
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Bytes bytes{};
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-') return std::nullopt;
            continue;
        }
        const int value = hexValue(text[i]);
        if (value < 0) return std::nullopt;
        // Even nibbles go to the high half: "4B" first stores 0x40, then ors in 0x0B to give 0x4B.
        // Hyphens do not advance the count, so 32 digits fill exactly 16 bytes.
        bytes[nibble / 2] = static_cast<std::uint8_t>(bytes[nibble / 2] | (value << (nibble % 2 == 0 ? 4 : 0)));
        ++nibble;
    }
    return Uuid(bytes);
}

std::string Uuid::uuidString() const {
    const auto characters = uuidCharacters();
    return std::string(characters.data(), characters.size());
}

std::array<char, 36> Uuid::uuidCharacters() const {
    static const char digits[] = "0123456789ABCDEF";
    std::array<char, 36> text{};
    std::size_t at = 0;
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // Hyphens before these bytes land at text positions 8, 13, 18 and 23, the ones parse()
        // requires.
        if (i == 4 || i == 6 || i == 8 || i == 10) text[at++] = '-';
        text[at++] = digits[bytes_[i] >> 4];
        text[at++] = digits[bytes_[i] & 0x0F];
    }
    return text;
}

bool Uuid::isNil() const { return *this == Uuid(); }

Uuid::ScopedGenerator::ScopedGenerator(std::function<Uuid()> generator) {
    std::lock_guard lock(generatorMutex);
    previous_ = std::exchange(installedGenerator(), std::move(generator));
}

Uuid::ScopedGenerator::~ScopedGenerator() {
    std::lock_guard lock(generatorMutex);
    // Puts back what was installed before, so nested guards must end in reverse order of creation.
    installedGenerator() = std::move(previous_);
}

std::function<Uuid()> Uuid::ScopedGenerator::sequential() {
    auto counter = std::make_shared<std::atomic<std::uint64_t>>(0);
    return [counter] {
        Bytes bytes{};
        std::uint64_t value = ++*counter;
        // Writes the count big-endian into the last eight bytes, so text and comparison order
        // follow it: 258 gives 0x01 in byte 14 and 0x02 in byte 15.
        for (int i = 15; i >= 8; --i, value >>= 8) bytes[static_cast<std::size_t>(i)] = value & 0xFF;
        return Uuid(bytes);
    };
}

}  // namespace lumenvale

std::size_t std::hash<lumenvale::Uuid>::operator()(const lumenvale::Uuid& uuid) const noexcept {
    // FNV-1a with its 64-bit constants: xor, then multiply, with unsigned overflow wrapping as
    // intended.
    std::size_t hash = 14695981039346656037ull;
    for (auto byte : uuid.bytes()) hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}
