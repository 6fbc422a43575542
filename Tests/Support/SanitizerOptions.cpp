// Sanitizer settings of every test program, read by the sanitizer runtimes at start-up; variables set in the
// environment still take precedence. Unused in builds without sanitizers.
#define LUMENVALE_SANITIZER_DEFAULTS extern "C" __attribute__((used, visibility("default"))) const char*

LUMENVALE_SANITIZER_DEFAULTS __asan_default_options() {
    return "detect_leaks=1:abort_on_error=0:strict_string_checks=1";
}

LUMENVALE_SANITIZER_DEFAULTS __lsan_default_options() {
    return "suppressions=" LUMENVALE_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

LUMENVALE_SANITIZER_DEFAULTS __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
