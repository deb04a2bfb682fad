// LeakSanitizer, as this toolchain ships it, misreads the dynamic thread-local storage of a
// plug-in library that the LV2 host loaded and unloaded again (glibc 2.34 and later) and crashes
// at exit after the tests passed. Thread-local storage is left out of its roots here; every
// other root still finds leaks.
extern "C" const char* __lsan_default_options() {
    return "use_tls=0";
}
