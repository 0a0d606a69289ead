// Per-subsystem trace switch: QUILLON_TRACE=io,driver,msg (or "all") turns on the
// named channels; tracing costs one flag test when off.
#pragma once

namespace platform {

enum class TraceChannel { Io, Driver, Msg, Host, Reg, Count };

bool TraceEnabled(TraceChannel channel);
void TracePrint(TraceChannel channel, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

}  // namespace platform

#define PLATFORM_TRACE(channel, ...)                                                \
    do {                                                                            \
        if (::platform::TraceEnabled(::platform::TraceChannel::channel))            \
            ::platform::TracePrint(::platform::TraceChannel::channel, __VA_ARGS__); \
    } while (0)
