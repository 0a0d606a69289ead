// The streaming copy moves exactly the bytes asked for, whatever the alignment of either
// side and on both sides of the size where it stops using plain stores, and touches
// nothing around the destination.
#include "platform/ntdll/StreamingCopy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(StreamingCopy, CopiesExactlyTheBytesAtAnyAlignment)
{
    const size_t threshold = platform::kStreamingCopyThreshold;
    const size_t lengths[] = {
        0, 1, 63, 64, threshold - 1, threshold, threshold + 1, threshold + 63, (1u << 20) + 13};
    const size_t offsets[] = {0, 1, 15, 16, 17, 63};
    constexpr size_t kGuard = 80;
    constexpr uint8_t kUntouched = 0xEE;
    std::vector<uint8_t> source((1u << 20) + 200);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
    for (size_t length : lengths) {
        for (size_t destinationOffset : offsets) {
            for (size_t sourceOffset : {size_t{0}, size_t{3}}) {
                SCOPED_TRACE(testing::Message() << length << " bytes to +" << destinationOffset
                                                << " from +" << sourceOffset);
                std::vector<uint8_t> destination(length + destinationOffset + 2 * kGuard,
                                                 kUntouched);
                uint8_t* to = destination.data() + kGuard + destinationOffset;
                const uint8_t* from = source.data() + sourceOffset;
                platform::StreamingCopy(to, from, length);
                ASSERT_EQ(0, memcmp(to, from, length));
                for (uint8_t* at = destination.data(); at < to; ++at)
                    ASSERT_EQ(kUntouched, *at);
                for (uint8_t* at = to + length; at < destination.data() + destination.size(); ++at)
                    ASSERT_EQ(kUntouched, *at);
            }
        }
    }
}

}  // namespace
