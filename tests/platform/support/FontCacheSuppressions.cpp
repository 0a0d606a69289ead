// LeakSanitizer suppressions for the GUI tests: fontconfig, Pango, HarfBuzz and GLib keep
// their font caches for the life of the process by design, which LeakSanitizer would
// otherwise report at exit. Our own allocations stay checked.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libharfbuzz.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n";
}
