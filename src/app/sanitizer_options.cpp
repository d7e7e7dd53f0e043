// Defaults for the sanitizer builds only, so that a run by hand reports what the tests report.
// GLOOP_LSAN_SUPPRESSIONS is the absolute path of tools/sanitizer/lsan.supp, defined by the build
// when sanitizers are on.
#ifdef GLOOP_LSAN_SUPPRESSIONS

extern "C" {

// Read by LeakSanitizer at start-up; LSAN_OPTIONS given by hand still add to it.
const char* __lsan_default_options() {
    return "suppressions=" GLOOP_LSAN_SUPPRESSIONS;
}

// Libraries stay mapped until the process ends: SDL unloads libdbus at exit, and a leak in a
// library that is gone can no longer be named, so no suppression could match it.
int dlclose(void*) {
    return 0;
}

} // extern "C"

#endif
