// The progress figures and the event protocol: the worked examples (1 MiB of 5 GiB,
// 100 %, 90061 seconds), an empty file, the 100 ms throttle, the reactions to the five
// events, the cancel request before and after the worker's end, and a real worker
// thread cancelled from the interface thread.
#include "app/tools/ProgressTask.h"
#include "platform/ntdll/DosPath.h"
#include "tests/support/Prompts.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

namespace {

using testing_support::ReadWholeFile;
using testing_support::RecordingPrompt;
using testing_support::RecordingSink;
using testing_support::TempDir;
using testing_support::WriteTestFile;

constexpr ULONGLONG kMiB = 1048576;
constexpr ULONGLONG kGiB = 1073741824;

// Tick counts far from any earlier update of the process (the time of the last update
// is one value for the whole process).
DWORD FreshTick()
{
    static DWORD tick = GetTickCount() + 1000000;
    tick += 1000000;
    return tick;
}

TEST(TimeSpan, HoursMinutesSecondsWithDaysDropped)
{
    struct Case {
        ULONGLONG seconds;
        const char* text;
    } cases[] = {
        {0, "00:00:00"},     {59, "00:00:59"},    {61, "00:01:01"},
        {3600, "01:00:00"},  {86399, "23:59:59"}, {86400, "00:00:00"},
        {90000, "01:00:00"}, {90061, "01:01:01"}, {~0ULL, "07:00:15"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, FormatTimeSpan(c.seconds)) << c.seconds;
}

TEST(ProgressFigures, WorkedExamples)
{
    struct Case {
        const char* name;
        ULONGLONG processed, total;
        DWORD elapsedMs;  // now + 1 - start
        ULONGLONG percent, rate;
        const char* done;
        const char* rateText;
        const char* time;
    } cases[] = {
        {"1 MiB of 5 GiB", kMiB, 5 * kGiB, 1000, 0, kMiB, "1.00 MB of 5.00 GB", "1.0 MB/s",
         "00:00:01 elapsed / 01:25:18 remaining"},
        {"all of it", 5 * kGiB, 5 * kGiB, 10000, 100, kGiB / 2, "5.00 GB of 5.00 GB", "512.0 MB/s",
         "00:00:10 elapsed / 00:00:00 remaining"},
        {"90061 s remaining", 1000, 90152061, 1000, 0, 1000, "1000 B of 85.98 MB", "1000 B/s",
         "00:00:01 elapsed / 01:01:01 remaining"},
        {"empty file", 0, 0, 1, 100, 0, "0 B of 0 B", "0 B/s",
         "00:00:00 elapsed / 00:00:00 remaining"},
        {"a file that grew", 3 * kMiB, 2 * kMiB, 1000, 100, 3 * kMiB, "3.00 MB of 2.00 MB",
         "3.0 MB/s", "00:00:01 elapsed / 00:00:00 remaining"},
        {"half", 50, 100, 1, 50, 50000, "50 B of 100 B", "48.8 kB/s",
         "00:00:00 elapsed / 00:00:00 remaining"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgressMeter meter;
        DWORD start = 0xFFFFFF00;  // the tick count wraps during the run
        meter.Start(c.total, start);
        meter.Add(c.processed);
        ProgressFigures figures = meter.Figures(start + c.elapsedMs - 1);
        EXPECT_EQ(c.percent, figures.percent);
        EXPECT_EQ(c.rate, figures.rate);
        EXPECT_EQ(c.done, figures.doneText);
        EXPECT_EQ(c.rateText, figures.rateText);
        EXPECT_EQ(c.time, figures.timeText);
    }
}

TEST(ProgressTask, EventsUpdateTheTextsWithTheThrottle)
{
    ProgressTask task;
    task.SetOperation(OPERATION_SHRINK, "Z:\\a.img");
    DWORD now = FreshTick();
    task.Meter().Start(5 * kGiB, now);

    ProgressReaction started = task.OnProgress(PROGRESS_STARTED, now);
    EXPECT_TRUE(started.pushTexts);
    EXPECT_FALSE(started.endDialog);
    EXPECT_EQ("Preparing...", task.ActionText());
    EXPECT_EQ("", task.Title());

    task.Meter().Add(kMiB);
    EXPECT_TRUE(task.OnProgress(PROGRESS_ADVANCED, now + 10).pushTexts);
    EXPECT_EQ("Progress [0 %]", task.Title());
    EXPECT_EQ("1.00 MB of 5.00 GB", task.DoneText());
    EXPECT_EQ("Shrinking file Z:\\a.img", task.ActionText());

    task.Meter().Add(kMiB);
    EXPECT_FALSE(task.OnProgress(PROGRESS_ADVANCED, now + 109).pushTexts);
    EXPECT_EQ("1.00 MB of 5.00 GB", task.DoneText());
    // STARTED neither updates nor moves the time of the last update.
    EXPECT_TRUE(task.OnProgress(PROGRESS_STARTED, now + 109).pushTexts);
    EXPECT_TRUE(task.OnProgress(PROGRESS_ADVANCED, now + 110).pushTexts);
    EXPECT_EQ("2.00 MB of 5.00 GB", task.DoneText());

    task.Meter().Add(5 * kGiB - 2 * kMiB);
    ProgressReaction finishing = task.OnProgress(PROGRESS_FINISHING, now + 111);
    EXPECT_TRUE(finishing.pushTexts);
    EXPECT_EQ("Progress [100 %]", task.Title());
    EXPECT_EQ(100, task.BarPosition());
    EXPECT_EQ("Finishing...", task.ActionText());
    EXPECT_NE(std::string::npos, task.TimeText().find("/ 00:00:00 remaining"));

    ProgressReaction other = task.OnProgress(7, now + 500);
    EXPECT_FALSE(other.pushTexts || other.endDialog);
    ProgressReaction completed = task.OnProgress(PROGRESS_COMPLETED, now + 500);
    EXPECT_TRUE(completed.endDialog);
    EXPECT_EQ(IDOK, completed.result);
    ProgressReaction failed = task.OnProgress(PROGRESS_FAILED, now + 500);
    EXPECT_TRUE(failed.endDialog);
    EXPECT_EQ(-1, failed.result);
}

TEST(ProgressTask, EmptyFileShowsAHundredPercent)
{
    ProgressTask task;
    task.SetOperation(OPERATION_SHRINK, "Z:\\empty.img");
    DWORD now = FreshTick();
    task.Meter().Start(0, now);
    task.OnProgress(PROGRESS_FINISHING, now);
    EXPECT_EQ("Progress [100 %]", task.Title());
    EXPECT_EQ(100, task.BarPosition());
    EXPECT_EQ("0 B/s", task.RateText());
    EXPECT_EQ("00:00:00 elapsed / 00:00:00 remaining", task.TimeText());
}

TEST(ProgressTask, CancelWhileRunningWaitsForTheWorker)
{
    ProgressTask task;
    RecordingSink sink;
    EXPECT_FALSE(task.RequestCancel(sink));
    EXPECT_TRUE(task.CancelRequested());
    EXPECT_EQ((std::vector<UINT>{PROGRESS_FINISHING}), sink.Events());
    EXPECT_EQ(IDCANCEL, task.OnProgress(PROGRESS_COMPLETED, FreshTick()).result);
    // A worker that fails after the request still ends the dialog with -1.
    EXPECT_EQ(-1, task.OnProgress(PROGRESS_FAILED, FreshTick()).result);
}

// The interface thread's side of a real run: events from a queue, cancel on the first
// ADVANCED while the worker waits for it.
class HandOffSink : public IProgressSink {
public:
    void PostProgress(UINT event) override
    {
        std::unique_lock<std::mutex> guard(lock_);
        events_.push_back(event);
        posted_.notify_all();
        // The worker's first ADVANCED waits until the interface thread has answered it.
        if (event == PROGRESS_ADVANCED && !released_)
            released_cv_.wait(guard, [this] { return released_; });
    }
    UINT Next()
    {
        std::unique_lock<std::mutex> guard(lock_);
        posted_.wait(guard, [this] { return taken_ < events_.size(); });
        return events_[taken_++];
    }
    void Release()
    {
        std::lock_guard<std::mutex> guard(lock_);
        released_ = true;
        released_cv_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable posted_;       // with lock_
    std::condition_variable released_cv_;  // with lock_
    std::vector<UINT> events_;             // guarded by lock_
    size_t taken_ = 0;                     // guarded by lock_
    bool released_ = false;                // guarded by lock_
};

TEST(ProgressTask, WorkerCancelledFromTheInterfaceThread)
{
    TempDir temp;
    std::string path = temp.File("a.img");
    std::string contents(8 * kMiB, 'q');
    contents.replace(kMiB, 4 * kMiB, 4 * kMiB, '\0');
    WriteTestFile(path, contents);
    std::string windowsPath;
    ASSERT_TRUE(platform::UnixPathToDos(path, &windowsPath));

    ProgressTask task;
    task.SetOperation(OPERATION_SHRINK, windowsPath.c_str());
    RecordingPrompt prompt;
    HandOffSink sink;
    std::thread worker([&] { task.RunWorker(prompt, sink); });

    std::vector<UINT> seen;
    INT_PTR result = 0;
    for (;;) {
        UINT event = sink.Next();
        seen.push_back(event);
        ProgressReaction reaction = task.OnProgress(event, GetTickCount());
        if (event == PROGRESS_ADVANCED && seen.size() == 2) {
            // The worker waits inside its first ADVANCED: the cancel lands mid-scan.
            EXPECT_FALSE(task.RequestCancel(sink));
            UINT own = sink.Next();
            EXPECT_EQ(static_cast<UINT>(PROGRESS_FINISHING), own);
            task.OnProgress(own, GetTickCount());
            EXPECT_EQ("Finishing...", task.ActionText());
            sink.Release();
        }
        if (reaction.endDialog) {
            result = reaction.result;
            break;
        }
    }
    worker.join();
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_FALSE(task.Running());
    EXPECT_TRUE(task.RequestCancel(sink));  // after the worker: closes at once
    EXPECT_TRUE(prompt.Shown().empty());
    std::vector<uint8_t> after = ReadWholeFile(path);
    EXPECT_TRUE(std::string(after.begin(), after.end()) == contents);
    // The worker's own FINISHING follows the cancel's, then its COMPLETED.
    EXPECT_EQ((std::vector<UINT>{PROGRESS_STARTED, PROGRESS_ADVANCED, PROGRESS_FINISHING,
                                 PROGRESS_COMPLETED}),
              seen);
}

}  // namespace
