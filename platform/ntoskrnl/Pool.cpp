// ExAllocatePoolWithTag and ExFreePoolWithTag over the C heap: blocks of a page or more
// are page-aligned, smaller ones 16-byte aligned, as the kernel's pool gives them.
#include "platform/ntoskrnl/Pool.h"

#include "platform/ntoskrnl/FaultInjection.h"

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

struct LargeBlock {
    void* address;
    size_t size;
};

// The pool's books and their lock, made on first use and never destroyed: a driver's
// block may be freed by a static destructor or an exit handler after every other
// object of this file would be gone.
struct PoolState {
    std::mutex lock;
    std::unordered_map<void*, PoolBlock> blocks;  // guarded by lock
    std::map<ULONG, size_t> tagCounts;            // guarded by lock
    std::vector<LargeBlock> keptLarge;            // guarded by lock
};

PoolState& Pool()
{
    static PoolState& state = *new PoolState();
    return state;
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

// Called with the pool's lock held.
void* TakeKeptLargeLocked(PoolState& pool, size_t size)
{
    std::vector<LargeBlock>& kept = pool.keptLarge;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (kept[i].size == size) {
            void* address = kept[i].address;
            kept.erase(kept.begin() + static_cast<long>(i));
            return address;
        }
    }
    return nullptr;
}

}  // namespace

size_t PoolBlocksWithTag(ULONG tag)
{
    PoolState& pool = Pool();
    std::lock_guard<std::mutex> guard(pool.lock);
    auto found = pool.tagCounts.find(tag);
    return found == pool.tagCounts.end() ? 0 : found->second;
}

size_t PoolBlocksOutstanding()
{
    PoolState& pool = Pool();
    std::lock_guard<std::mutex> guard(pool.lock);
    return pool.blocks.size();
}

}  // namespace platform::kernel

using namespace platform::kernel;

extern "C" {

PVOID NTAPI ExAllocatePoolWithTag(POOL_TYPE PoolType, SIZE_T NumberOfBytes, ULONG Tag)
{
    (void)PoolType;
    if (ShouldFail(Fault::PoolAllocation))
        return nullptr;
    PoolState& pool = Pool();
    void* block = nullptr;
    if (NumberOfBytes >= kLargeBlock) {
        size_t size = LargeSize(NumberOfBytes);
        {
            std::lock_guard<std::mutex> guard(pool.lock);
            block = TakeKeptLargeLocked(pool, size);
        }
        if (!block && !(block = MapLarge(size)))
            return nullptr;
    } else {
        size_t alignment = NumberOfBytes >= PAGE_SIZE ? PAGE_SIZE : 16;
        if (posix_memalign(&block, alignment, NumberOfBytes ? NumberOfBytes : 1) != 0)
            return nullptr;
    }
    std::lock_guard<std::mutex> guard(pool.lock);
    pool.blocks[block] = PoolBlock{Tag, NumberOfBytes};
    ++pool.tagCounts[Tag];
    return block;
}

void NTAPI ExFreePoolWithTag(PVOID P, ULONG Tag)
{
    PoolState& pool = Pool();
    size_t bytes = 0;
    {
        std::lock_guard<std::mutex> guard(pool.lock);
        auto found = pool.blocks.find(P);
        if (found == pool.blocks.end())
            PoolBugCheck("freeing a block that is not allocated", P, Tag);
        if (found->second.tag != Tag)
            PoolBugCheck("freeing a block with another tag", P, Tag);
        bytes = found->second.size;
        pool.blocks.erase(found);
        if (--pool.tagCounts[Tag] == 0)
            pool.tagCounts.erase(Tag);
        if (bytes >= kLargeBlock && LargeSize(bytes) <= kLargestKeptBlock &&
            pool.keptLarge.size() < kKeptLargeBlocks) {
            pool.keptLarge.push_back({P, LargeSize(bytes)});
            return;
        }
    }
    if (bytes >= kLargeBlock)
        munmap(P, LargeSize(bytes));
    else
        free(P);
}

}  // extern "C"
