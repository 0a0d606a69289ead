// Pool memory of the kernel stand-in: every block is recorded with its tag, so tests
// can see what a driver still holds; freeing with the wrong tag or twice stops the
// process, as the real kernel stops the system.
#pragma once

#include <ntddk.h>

#include <cstddef>

namespace platform::kernel {

// Blocks allocated with the tag and not yet freed.
size_t PoolBlocksWithTag(ULONG tag);
size_t PoolBlocksOutstanding();

// A tag from its four characters as they appear in memory ("Ddk ").
constexpr ULONG PoolTag(const char (&text)[5])
{
    return static_cast<ULONG>(static_cast<unsigned char>(text[0])) |
           static_cast<ULONG>(static_cast<unsigned char>(text[1])) << 8 |
           static_cast<ULONG>(static_cast<unsigned char>(text[2])) << 16 |
           static_cast<ULONG>(static_cast<unsigned char>(text[3])) << 24;
}

}  // namespace platform::kernel
