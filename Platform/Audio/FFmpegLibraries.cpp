#include "Platform/Audio/FFmpegLibraries.hpp"

extern "C" {
#include <libavutil/log.h>
#include <libavutil/macros.h>
#include <libavutil/mem.h>
}

#include "Core/Log/LumenvaleLog.hpp"
#include "Platform/System/ProcessLibrary.hpp"

namespace lumenvale::FFmpegLibraries {

const char* formatLibraryName() { return "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR); }

const char* codecLibraryName() { return "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR); }

FFmpegLibraryLoad load(const char* formatLibrary, const char* codecLibrary) {
    struct Library {
        const char* name;
        void* handle = nullptr;
    };
    // Named as the tags of LUMENVALE_FFMPEG_FUNCTIONS.
    Library avformat{formatLibrary};
    Library avcodec{codecLibrary};
    for (Library* library : {&avformat, &avcodec}) {
        std::string reason;
        library->handle = ProcessLibrary::open(library->name, reason);
        if (!library->handle) {
            return {std::nullopt, std::string("无法加载 FFmpeg 库 ") + library->name +
                                      (reason.empty() ? std::string() : "（" + reason + "）") + "。"};
        }
    }
    FFmpegFunctions functions;
    ProcessLibrary::Resolver resolver;
#define LUMENVALE_FFMPEG_RESOLVE(library, function) \
    resolver.resolve(library.handle, library.name, #function, functions.function);
    LUMENVALE_FFMPEG_FUNCTIONS(LUMENVALE_FFMPEG_RESOLVE)
#undef LUMENVALE_FFMPEG_RESOLVE
    if (resolver.missing()) {
        return {std::nullopt,
                std::string("FFmpeg 库 ") + resolver.lackingFile() + " 中没有函数 " + resolver.missing() + "。"};
    }
    return {functions, {}};
}

const FFmpegLibraryLoad& shared() {
    static const FFmpegLibraryLoad loaded = [] {
        av_max_alloc(maximumAllocationBytes);
        FFmpegLibraryLoad result = load(formatLibraryName(), codecLibraryName());
        if (result.functions) {
            // Only errors reach the terminal, not FFmpeg's progress notes.
            av_log_set_level(AV_LOG_ERROR);
        } else {
            LumenvaleLog::app().error(
                [&] { return "FFmpeg libraries not loaded, no audio file can be read or written: " + result.error; });
        }
        return result;
    }();
    return loaded;
}

}  // namespace lumenvale::FFmpegLibraries
