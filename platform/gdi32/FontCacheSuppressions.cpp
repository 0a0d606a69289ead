// Sanitizer suppressions for programs that draw text, limited to the font libraries:
// fontconfig, Pango, HarfBuzz and GLib keep their font caches for the life of the process
// by design, which LeakSanitizer would otherwise report at exit. Our own code stays
// checked. Linked as an object library (gdi32_sanitizer_suppressions) so that the
// sanitizer runtime finds the hooks.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libharfbuzz.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n";
}

// ThreadSanitizer cannot see the synchronisation inside the uninstrumented font libraries
// (Pango starts its own fontconfig initialisation thread); our callers hold the text lock.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libfontconfig.so\n"
           "race:libpango-1.0.so\n"
           "race:libpangoft2-1.0.so\n"
           "race:libglib-2.0.so\n";
}
