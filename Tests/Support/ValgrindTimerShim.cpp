// Preloaded into the memcheck run of the audio file reader's tests only. FFmpeg's JPEG XL decoder pulls in libhwy,
// which times its clock with rdtscp while it loads; valgrind 3.19 cannot run that instruction and stops the process
// before any test. The resolution it measures is used for benchmarks alone, so a fixed one changes nothing read here.
namespace hwy::platform {
double TimerResolution() { return 1.0; }
}  // namespace hwy::platform
