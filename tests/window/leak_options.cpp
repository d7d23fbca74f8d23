// This binary drives SDL in process: leaks inside the system's libraries are not ours.
extern "C" const char* __lsan_default_options() {
    return "suppressions=" UNCHAINED_SOURCE_DIR "/tests/lsan-system-libraries.supp";
}
