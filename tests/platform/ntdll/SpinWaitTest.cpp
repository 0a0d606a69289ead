// A thread watches before sleeping while its waits are typically short, stops after a
// run of long ones (an idle peer, a busy machine) and starts again a few short waits later.
#include "platform/ntdll/SpinWait.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::microseconds;

TEST(WaitHistory, WatchesOnlyWhileWaitsAreTypicallyShort)
{
    const microseconds limit(1500);
    platform::WaitHistory history;
    EXPECT_EQ(limit, history.Watch(limit)) << "nothing known yet";
    for (int i = 0; i < 20; ++i)
        history.Record(microseconds(600));  // a disk that answers in 0.6 ms
    EXPECT_EQ(limit, history.Watch(limit));
    history.Record(microseconds(5000));
    EXPECT_EQ(limit, history.Watch(limit)) << "one straggler does not stop the watch";

    for (int i = 0; i < 10; ++i)
        history.Record(std::chrono::seconds(30));  // an idle stretch
    EXPECT_EQ(microseconds(0), history.Watch(limit));

    int shortWaits = 0;
    while (history.Watch(limit) == microseconds(0) && shortWaits < 100) {
        history.Record(microseconds(100));
        ++shortWaits;
    }
    EXPECT_LE(shortWaits, 8) << "an idle stretch weighs as a few long waits, not as its length";
    EXPECT_EQ(microseconds(0), history.Watch(microseconds(0))) << "no watch where none is allowed";
}

}  // namespace
