// The sanitizers' options for a sanitizer build of the soak, built in so that a run needs no
// environment to stop at the first report (the environment's own options still come on top).
// The runtime asks for these before main; in a build without sanitizers nobody calls them.

#define SOAK_SANITIZER_HOOK extern "C" __attribute__((used, visibility("default"))) const char*

SOAK_SANITIZER_HOOK __asan_default_options()
{
    return "halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1";
}

SOAK_SANITIZER_HOOK __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

SOAK_SANITIZER_HOOK __tsan_default_options()
{
    return "halt_on_error=1:second_deadlock_stack=1";
}

#undef SOAK_SANITIZER_HOOK
