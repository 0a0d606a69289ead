// ExAllocatePoolWithTag and ExFreePoolWithTag over the C heap: blocks of a page or more
// are page-aligned, smaller ones 16-byte aligned, as the kernel's pool gives them.
#include "ntoskrnl/Pool.h"

#include <sys/mman.h>
#include <vector>

#include "ntoskrnl/FaultInjection.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <unordered_map>
#include <vector>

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

// Large blocks (a driver's transfer buffers) are whole 2 MiB pages, mapped with the
// huge-page advice and kept for reuse: a transfer into one page needs one segment of
// the disk's request instead of one per 4 KiB page, which halves an unbuffered read's
// time on a virtual disk, and no fresh pages need zeroing per request.
constexpr size_t kLargeBlock = 256u << 10;
constexpr size_t kHugePage = 2u << 20;
constexpr size_t kKeptLargeBlocks = 4;
constexpr size_t kLargestKeptBlock = 4u << 20;  // bigger ones go back at once

struct LargeBlock {
    void* address;
    size_t size;
};
std::vector<LargeBlock>& gKeptLarge = *new std::vector<LargeBlock>();  // guarded by gPoolLock

size_t LargeSize(size_t bytes)
{
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

void* MapLarge(size_t size)
{
    size_t span = size + kHugePage;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start)
        munmap(raw, aligned - start);
    if (start + span > aligned + size)
        munmap(reinterpret_cast<void*>(aligned + size), start + span - aligned - size);
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

// Called with gPoolLock held.
void* TakeKeptLargeLocked(size_t size)
{
    for (size_t i = 0; i < gKeptLarge.size(); ++i) {
        if (gKeptLarge[i].size == size) {
            void* address = gKeptLarge[i].address;
            gKeptLarge.erase(gKeptLarge.begin() + static_cast<long>(i));
            return address;
        }
    }
    return nullptr;
}

}  // namespace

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

}  // namespace platform::kernel

using namespace platform::kernel;

extern "C" {

PVOID NTAPI ExAllocatePoolWithTag(POOL_TYPE PoolType, SIZE_T NumberOfBytes, ULONG Tag)
{
    (void)PoolType;
    if (ShouldFail(Fault::PoolAllocation))
        return nullptr;
    void* block = nullptr;
    if (NumberOfBytes >= kLargeBlock) {
        size_t size = LargeSize(NumberOfBytes);
        {
            std::lock_guard<std::mutex> guard(gPoolLock);
            block = TakeKeptLargeLocked(size);
        }
        if (!block && !(block = MapLarge(size)))
            return nullptr;
    } else {
        size_t alignment = NumberOfBytes >= PAGE_SIZE ? PAGE_SIZE : 16;
        if (posix_memalign(&block, alignment, NumberOfBytes ? NumberOfBytes : 1) != 0)
            return nullptr;
    }
    std::lock_guard<std::mutex> guard(gPoolLock);
    EnsureTablesLocked();
    (*gBlocks)[block] = PoolBlock{Tag, NumberOfBytes};
    ++(*gTagCounts)[Tag];
    return block;
}

void NTAPI ExFreePoolWithTag(PVOID P, ULONG Tag)
{
    size_t bytes = 0;
    {
        std::lock_guard<std::mutex> guard(gPoolLock);
        EnsureTablesLocked();
        auto found = gBlocks->find(P);
        if (found == gBlocks->end())
            PoolBugCheck("freeing a block that is not allocated", P, Tag);
        if (found->second.tag != Tag)
            PoolBugCheck("freeing a block with another tag", P, Tag);
        bytes = found->second.size;
        gBlocks->erase(found);
        if (--(*gTagCounts)[Tag] == 0)
            gTagCounts->erase(Tag);
        if (bytes >= kLargeBlock && LargeSize(bytes) <= kLargestKeptBlock &&
            gKeptLarge.size() < kKeptLargeBlocks) {
            gKeptLarge.push_back({P, LargeSize(bytes)});
            return;
        }
    }
    if (bytes >= kLargeBlock)
        munmap(P, LargeSize(bytes));
    else
        free(P);
}

}  // extern "C"
