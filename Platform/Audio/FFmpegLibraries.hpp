#pragma once
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstddef>
#include <optional>
#include <string>

#include "Platform/System/ProcessLibrary.hpp"

namespace lumenvale {

// Every libavformat and libavcodec function the readers and writers call, with the library that defines it. The
// program does not link those two libraries (they pull in some seventy more that would be mapped at every start,
// while only reading or writing a file needs them): they are opened on first use. decltype names a function's type
// without referring to the function itself, so nothing here links against them. libavutil and libswresample stay
// linked and are called directly.
#define LUMENVALE_FFMPEG_FUNCTIONS(X)             \
    X(avformat, av_find_best_stream)              \
    X(avformat, av_interleaved_write_frame)       \
    X(avformat, av_read_frame)                    \
    X(avformat, av_seek_frame)                    \
    X(avformat, av_write_trailer)                 \
    X(avformat, avformat_alloc_context)           \
    X(avformat, avformat_alloc_output_context2)   \
    X(avformat, avformat_close_input)             \
    X(avformat, avformat_find_stream_info)        \
    X(avformat, avformat_free_context)            \
    X(avformat, avformat_index_get_entries_count) \
    X(avformat, avformat_index_get_entry)         \
    X(avformat, avformat_new_stream)              \
    X(avformat, avformat_open_input)              \
    X(avformat, avformat_write_header)            \
    X(avformat, avio_alloc_context)               \
    X(avformat, avio_context_free)                \
    X(avformat, avio_feof)                        \
    X(avformat, avio_flush)                       \
    X(avformat, avio_read)                        \
    X(avformat, avio_seek)                        \
    X(avformat, avio_size)                        \
    X(avcodec, av_get_exact_bits_per_sample)      \
    X(avcodec, av_packet_alloc)                   \
    X(avcodec, av_packet_free)                    \
    X(avcodec, av_packet_rescale_ts)              \
    X(avcodec, av_packet_unref)                   \
    X(avcodec, avcodec_alloc_context3)            \
    X(avcodec, avcodec_find_encoder)              \
    X(avcodec, avcodec_flush_buffers)             \
    X(avcodec, avcodec_free_context)              \
    X(avcodec, avcodec_open2)                     \
    X(avcodec, avcodec_parameters_from_context)   \
    X(avcodec, avcodec_parameters_to_context)     \
    X(avcodec, avcodec_receive_frame)             \
    X(avcodec, avcodec_receive_packet)            \
    X(avcodec, avcodec_send_frame)                \
    X(avcodec, avcodec_send_packet)

struct FFmpegFunctions {
#define LUMENVALE_FFMPEG_POINTER(library, name) decltype(&::name) name = nullptr;
    LUMENVALE_FFMPEG_FUNCTIONS(LUMENVALE_FFMPEG_POINTER)
#undef LUMENVALE_FFMPEG_POINTER
};

// The two libraries as a load left them; the error is shown where a file could not be read or written.
using FFmpegLibraryLoad = ProcessLibrary::Loaded<FFmpegFunctions>;

namespace FFmpegLibraries {

// The most FFmpeg may allocate at once, set for the whole process on the first load below. A container states
// counts from which FFmpeg sizes its tables before it reads anything backing them; whatever count no check of ours
// knows about, its table cannot take more than this. A two-hour AAC track at 48 kHz needs an index of 8 MB, the
// program's own recordings (16 kHz) a third of that.
inline constexpr std::size_t maximumAllocationBytes = std::size_t{32} << 20;

// The file names of the libraries these headers were written for ("libavformat.so.59").
const char* formatLibraryName();
const char* codecLibraryName();

// Opens both libraries by these file names and looks up every function in them. What opened stays loaded for the
// rest of the process, whether or not all was found.
FFmpegLibraryLoad load(const char* formatLibrary, const char* codecLibrary);

// The process's own load of the libraries above, with the allocation cap set: on the first call, from whichever
// thread comes first, and never again. A failure is logged once; each caller then fails as on a file it cannot read.
const FFmpegLibraryLoad& shared();

}  // namespace FFmpegLibraries

}  // namespace lumenvale
