#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace lumenvale {

// What the harnesses of fuzz/ share: a scratch folder of their own per process, for readers that take a path, and
// a check that stops the run on a broken property, as a sanitizer stops it on a memory error.
namespace FuzzSupport {

// A fresh folder below the system's temporary folder, made on first use and removed when the process ends.
const std::filesystem::path& scratchFolder();

// Empties the scratch folder, so each input starts from nothing.
void clearScratchFolder();

// Writes `size` bytes to `name` inside the scratch folder (its folders made as needed) and returns the path.
std::filesystem::path writeScratchFile(const std::filesystem::path& name, const std::uint8_t* data, std::size_t size);
std::filesystem::path writeScratchFile(const std::filesystem::path& name, std::string_view bytes);

// Aborts with `what` when `holds` is false.
void require(bool holds, std::string_view what);

}  // namespace FuzzSupport

}  // namespace lumenvale
