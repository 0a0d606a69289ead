// ExAllocatePoolWithTag and ExFreePoolWithTag over the C heap: blocks of a page or more
// are page-aligned, smaller ones 16-byte aligned, as the kernel's pool gives them.
#include "ntoskrnl/Pool.h"

#include "ntoskrnl/FaultInjection.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <unordered_map>

namespace platform::kernel {
namespace {

struct PoolBlock {
    ULONG tag;
    SIZE_T size;
};

std::mutex gPoolLock;
std::unordered_map<void*, PoolBlock>* gBlocks;  // guarded by gPoolLock
std::map<ULONG, size_t>* gTagCounts;            // guarded by gPoolLock

void EnsureTablesLocked()
{
    if (!gBlocks) {
        gBlocks = new std::unordered_map<void*, PoolBlock>();
        gTagCounts = new std::map<ULONG, size_t>();
    }
}

[[noreturn]] void PoolBugCheck(const char* what, void* block, ULONG tag)
{
    fprintf(stderr, "ntoskrnl: BAD_POOL_CALLER: %s (block %p, tag %.4s)\n", what, block,
            reinterpret_cast<const char*>(&tag));
    abort();
}

} // namespace

size_t PoolBlocksWithTag(ULONG tag)
{
    std::lock_guard<std::mutex> guard(gPoolLock);
    EnsureTablesLocked();
    auto found = gTagCounts->find(tag);
    return found == gTagCounts->end() ? 0 : found->second;
}

size_t PoolBlocksOutstanding()
{
    std::lock_guard<std::mutex> guard(gPoolLock);
    EnsureTablesLocked();
    return gBlocks->size();
}

} // namespace platform::kernel

using namespace platform::kernel;

extern "C" {

PVOID NTAPI ExAllocatePoolWithTag(POOL_TYPE PoolType, SIZE_T NumberOfBytes, ULONG Tag)
{
    (void)PoolType;
    if (ShouldFail(Fault::PoolAllocation))
        return nullptr;
    size_t alignment = NumberOfBytes >= PAGE_SIZE ? PAGE_SIZE : 16;
    void* block = nullptr;
    if (posix_memalign(&block, alignment, NumberOfBytes ? NumberOfBytes : 1) != 0)
        return nullptr;
    std::lock_guard<std::mutex> guard(gPoolLock);
    EnsureTablesLocked();
    (*gBlocks)[block] = PoolBlock{Tag, NumberOfBytes};
    ++(*gTagCounts)[Tag];
    return block;
}

void NTAPI ExFreePoolWithTag(PVOID P, ULONG Tag)
{
    {
        std::lock_guard<std::mutex> guard(gPoolLock);
        EnsureTablesLocked();
        auto found = gBlocks->find(P);
        if (found == gBlocks->end())
            PoolBugCheck("freeing a block that is not allocated", P, Tag);
        if (found->second.tag != Tag)
            PoolBugCheck("freeing a block with another tag", P, Tag);
        gBlocks->erase(found);
        if (--(*gTagCounts)[Tag] == 0)
            gTagCounts->erase(Tag);
    }
    free(P);
}

} // extern "C"
