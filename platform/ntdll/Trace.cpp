// Reads QUILLON_TRACE once and prints enabled channels' lines on standard error.
#include "platform/ntdll/Trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>

namespace platform {
namespace {

const char* const kChannelNames[] = {"io", "driver", "msg", "host", "reg"};
static_assert(sizeof(kChannelNames) / sizeof(kChannelNames[0]) ==
              static_cast<size_t>(TraceChannel::Count));

unsigned ParseChannels()
{
    const char* value = getenv("QUILLON_TRACE");
    if (!value || !*value)
        return 0;
    unsigned mask = 0;
    std::string list(value);
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        std::string name = list.substr(start, end - start);
        if (name == "all")
            mask = ~0u;
        for (size_t i = 0; i < static_cast<size_t>(TraceChannel::Count); ++i)
            if (name == kChannelNames[i])
                mask |= 1u << i;
        start = end + 1;
    }
    return mask;
}

unsigned ChannelMask()
{
    static const unsigned mask = ParseChannels();
    return mask;
}

}  // namespace

bool TraceEnabled(TraceChannel channel)
{
    return (ChannelMask() >> static_cast<unsigned>(channel)) & 1u;
}

void TracePrint(TraceChannel channel, const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    fprintf(stderr, "[%s %d] %s\n", kChannelNames[static_cast<unsigned>(channel)], getpid(), line);
}

}  // namespace platform
