#pragma once
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumenvale {

// A 128-bit identifier. Text form: upper-case 8-4-4-4-12 hexadecimal; parse() also accepts lower case.
class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    // The nil identifier (all zero).
    Uuid() = default;
    explicit Uuid(const Bytes& bytes) : bytes_(bytes) {}

    // A random version-4 identifier, or the next one from the generator installed by ScopedGenerator.
    static Uuid random();
    // Exactly 36 characters with hyphens at 8, 13, 18 and 23 and hexadecimal digits elsewhere; nothing else.
    static std::optional<Uuid> parse(std::string_view text);

    // Upper-case, with hyphens.
    std::string uuidString() const;
    // The same 36 characters without a string to hold them, for encoders that write many.
    std::array<char, 36> uuidCharacters() const;
    const Bytes& bytes() const { return bytes_; }
    bool isNil() const;

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend std::strong_ordering operator<=>(const Uuid&, const Uuid&) = default;

    // Makes random() return what `generator` gives, for golden tests, until the guard is destroyed (guards nest).
    class ScopedGenerator {
    public:
        explicit ScopedGenerator(std::function<Uuid()> generator);
        ~ScopedGenerator();
        ScopedGenerator(const ScopedGenerator&) = delete;
        ScopedGenerator& operator=(const ScopedGenerator&) = delete;

        // A generator counting up from 00000000-0000-0000-0000-000000000001.
        static std::function<Uuid()> sequential();

    private:
        std::function<Uuid()> previous_;
    };

private:
    Bytes bytes_{};
};

}  // namespace lumenvale

template <>
struct std::hash<lumenvale::Uuid> {
    std::size_t operator()(const lumenvale::Uuid& uuid) const noexcept;
};
