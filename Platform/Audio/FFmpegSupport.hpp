#pragma once
#include <string>

namespace lumenvale {

// What the FFmpeg readers and writers share.
namespace FFmpegSupport {

// FFmpeg's text for an error code.
std::string errorText(int code);

// Keeps FFmpeg from printing its progress notes to the terminal: only errors are written. Idempotent.
void limitLibraryLogging();

}  // namespace FFmpegSupport

}  // namespace lumenvale
