// TRACE output on the window-message trace channel.
#include "platform/mfc/Diagnostics.h"

#include "platform/ntdll/Trace.h"

#include <cstdarg>
#include <cstdio>

namespace platform::mfc {

void Trace(const char* format, ...)
{
    if (!::platform::TraceEnabled(::platform::TraceChannel::Msg))
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ::platform::TracePrint(::platform::TraceChannel::Msg, "mfc: %s", text);
}

}  // namespace platform::mfc
