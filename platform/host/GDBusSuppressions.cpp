// Sanitizer suppressions for programs that talk D-Bus through GIO, limited to GLib's own
// libraries: GDBus runs its connections on a worker thread of its own whose
// synchronisation (futexes, atomics) inside the uninstrumented libraries
// ThreadSanitizer cannot see, and GLib keeps its type system and the bus's worker for
// the life of the process, which LeakSanitizer would otherwise report at exit. Our own
// code stays checked. Linked as an object library (host_gdbus_sanitizer_suppressions) so
// that the sanitizer runtime finds the hooks.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgio-2.0.so\n";
}

extern "C" const char* __tsan_default_suppressions()
{
    return "race:libglib-2.0.so\n"
           "race:libgobject-2.0.so\n"
           "race:libgio-2.0.so\n";
}
