// Defaults for the sanitizer build: a report exits with 86 (AddressSanitizer) or 87
// (UndefinedBehaviorSanitizer), so it can never pass for a diagnostic's status 1.
extern "C" const char* __asan_default_options() { return "exitcode=86:detect_leaks=1"; }
extern "C" const char* __ubsan_default_options() { return "exitcode=87:halt_on_error=1:print_stacktrace=1"; }
