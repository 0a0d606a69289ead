// The progress dialog running real shrinks of real files on its worker thread, on the
// headless display. A gate in the worker's event sink holds the worker at a chosen
// event, so the test sees the window exactly as the user does at that moment: the first
// update after one block of a 5 GiB file, 100 % at the end (also of an empty file), a
// remaining time over a day, Cancel while the worker runs (Finishing... at once, the
// dialog ended only by the worker's last event, the contents kept), a worker failing
// after a cancel, and a cancel after the worker's end whose late event finds no window.
#include "app/tools/ProgressDlg.h"

#include "app/res/resource.h"
#include "app/tools/ShrinkOperation.h"
#include "app/ui/DialogSettings.h"
#include "app/ui/LayeredFade.h"
#include "platform/user32/HeadlessDisplay.h"
#include "tests/app/tools/dialogs/ToolDialogTest.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <regex>

namespace {

using namespace tools_dialogs_test;

constexpr ULONGLONG kMiB = 1048576;

// Where the worker is held: at the n-th posting of one event, before or after it is
// posted; and what the worker posted, and whether its last event still found the window.
struct WorkerGate {
    UINT holdEvent = ~0u;
    int holdOccurrence = 1;
    bool holdBeforePosting = false;

    std::mutex lock;
    std::condition_variable changed;
    bool held = false;                  // guarded by lock
    bool released = false;              // guarded by lock
    bool finished = false;              // guarded by lock: the last event is posted
    bool lastEventFoundWindow = false;  // guarded by lock
    bool workerOfClassLibrary = false;  // guarded by lock: the sink was made on a CWinThread
    DWORD workerThread = 0;             // guarded by lock
    std::vector<UINT> events;           // guarded by lock

    bool Held()
    {
        std::lock_guard<std::mutex> guard(lock);
        return held;
    }
    bool Finished()
    {
        std::lock_guard<std::mutex> guard(lock);
        return finished;
    }
    void Release()
    {
        std::lock_guard<std::mutex> guard(lock);
        released = true;
        changed.notify_all();
    }
    // True when the worker posted its last event within the time.
    bool WaitFinished(DWORD timeoutMs = 30000)
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                [this] { return finished; });
    }
    std::vector<UINT> Events()
    {
        std::lock_guard<std::mutex> guard(lock);
        return events;
    }
};

// Wraps the dialog's own sink; owned by the worker like the one it wraps.
class GatedSink : public IProgressSink {
public:
    GatedSink(IProgressSink* inner, HWND window, std::shared_ptr<WorkerGate> gate)
        : inner_(inner), window_(window), gate_(std::move(gate))
    {
        std::lock_guard<std::mutex> guard(gate_->lock);
        gate_->workerOfClassLibrary = AfxGetThread() != nullptr;
        gate_->workerThread = ::GetCurrentThreadId();
    }

    void PostProgress(UINT event) override
    {
        bool hold = event == gate_->holdEvent && ++seen_ == gate_->holdOccurrence;
        if (hold && gate_->holdBeforePosting)
            Hold();
        bool last = event == PROGRESS_COMPLETED || event == PROGRESS_FAILED;
        bool windowThere = ::IsWindow(window_) != FALSE;
        inner_->PostProgress(event);
        {
            std::lock_guard<std::mutex> guard(gate_->lock);
            gate_->events.push_back(event);
            if (last) {
                gate_->lastEventFoundWindow = windowThere;
                gate_->finished = true;
                gate_->changed.notify_all();
            }
        }
        if (hold && !gate_->holdBeforePosting)
            Hold();
    }

private:
    void Hold()
    {
        std::unique_lock<std::mutex> guard(gate_->lock);
        gate_->held = true;
        gate_->changed.wait(guard, [this] { return gate_->released; });
        gate_->held = false;
    }

    std::unique_ptr<IProgressSink> inner_;
    HWND window_;
    std::shared_ptr<WorkerGate> gate_;
    int seen_ = 0;
};

class CGatedProgressDlg : public CProgressDlg {
public:
    std::shared_ptr<WorkerGate> gate = std::make_shared<WorkerGate>();
    using CProgressDlg::Task;

protected:
    IProgressSink* CreateWorkerSink() override
    {
        return new GatedSink(CProgressDlg::CreateWorkerSink(), m_hWnd, gate);
    }
};

std::vector<UINT> Events(std::initializer_list<UINT> events)
{
    return events;
}

class ProgressDialog : public ToolDialogTest {
protected:
    // Runs the dialog; afterwards the worker has posted its last event.
    INT_PTR Run(CGatedProgressDlg& dialog)
    {
        INT_PTR result = ToolDialogTest::Run(dialog);
        dialog.gate->Release();
        EXPECT_TRUE(dialog.gate->WaitFinished()) << "the worker never posted its last event";
        return result;
    }

    static std::string Title(CWnd& dialog) { return WindowTextOf(dialog.m_hWnd); }
    static int BarPosition(CWnd& dialog)
    {
        return static_cast<int>(dialog.SendDlgItemMessage(IDC_PROGRESS, PBM_GETPOS, 0, 0));
    }
    // Waits until the worker is held at its gate.
    void WaitHeld(CGatedProgressDlg& dialog)
    {
        app.WaitUntil([&dialog] { return dialog.gate->Held(); }, "the worker reached its gate");
    }
};

TEST_F(ProgressDialog, UntilTheFirstBlockTheDialogSaysPreparing)
{
    std::string path = Image("start.img", MixedContents(2 * kMiB, 1));
    CGatedProgressDlg dialog;
    dialog.SetOperation(OPERATION_SHRINK, path.c_str());
    dialog.gate->holdEvent = PROGRESS_STARTED;
    WaitHeld(dialog);
    app.WaitUntil([&] { return ControlText(&dialog, IDC_ACTION) == "Preparing..."; },
                  "the start was shown");
    app.Then([&] {
        // The template's sample texts are gone; the title waits for the first figures.
        for (int id : {IDC_DONE, IDC_RATE, IDC_TIME})
            EXPECT_EQ(ControlText(&dialog, id), "") << id;
        EXPECT_EQ(Title(dialog), "进度");
        EXPECT_EQ(BarPosition(dialog), 0);
        EXPECT_EQ(dialog.SendDlgItemMessage(IDC_PROGRESS, PBM_GETRANGE, FALSE, 0), 100);
        ClickControl(&dialog, IDCANCEL);
    });
    app.WaitUntil([&] { return ControlText(&dialog, IDC_ACTION) == "Finishing..."; },
                  "the cancel showed Finishing...");
    app.Then([&] { dialog.gate->Release(); });
    EXPECT_EQ(Run(dialog), IDCANCEL);
    // Cancelled before its first block, the worker stopped there.
    EXPECT_EQ(dialog.gate->Events(),
              Events({PROGRESS_STARTED, PROGRESS_FINISHING, PROGRESS_COMPLETED}));
}

TEST_F(ProgressDialog, FirstUpdateAfterOneBlockOfAFiveGigabyteFile)
{
    std::string unixPath = dir.File("big.img");
    testing_support::MakeZeroFile(unixPath, 5 * 1024 * kMiB);
    std::string path = testing_support::WindowsPath(unixPath);
    CGatedProgressDlg dialog;
    dialog.SetOperation(OPERATION_SHRINK, path.c_str());
    dialog.gate->holdEvent = PROGRESS_ADVANCED;  // after the first block, until released
    WaitHeld(dialog);
    app.WaitUntil([&] { return ControlText(&dialog, IDC_DONE) == "1.00 MB of 5.00 GB"; },
                  "the first update was shown");
    app.Then([&] {
        EXPECT_EQ(Title(dialog), "Progress [0 %]");
        EXPECT_EQ(BarPosition(dialog), 0);
        EXPECT_EQ(ControlText(&dialog, IDC_ACTION), "Shrinking file " + path);
        EXPECT_TRUE(
            std::regex_match(ControlText(&dialog, IDC_RATE), std::regex("[0-9.,]+ (B|kB|MB|GB)/s")))
            << ControlText(&dialog, IDC_RATE);
        EXPECT_TRUE(std::regex_match(
            ControlText(&dialog, IDC_TIME),
            std::regex("\\d\\d:\\d\\d:\\d\\d elapsed / \\d\\d:\\d\\d:\\d\\d remaining")))
            << ControlText(&dialog, IDC_TIME);
        ClickControl(&dialog, IDCANCEL);
    });
    app.WaitUntil([&] { return ControlText(&dialog, IDC_ACTION) == "Finishing..."; },
                  "the cancel showed Finishing...");
    app.Then([&] { dialog.gate->Release(); });
    EXPECT_EQ(Run(dialog), IDCANCEL);
    // The worker stopped at the block after the cancel and showed no result.
    EXPECT_EQ(dialog.gate->Events(), Events({PROGRESS_STARTED, PROGRESS_ADVANCED,
                                             PROGRESS_FINISHING, PROGRESS_COMPLETED}));
    EXPECT_TRUE(answerer->seen.empty()) << answerer->Texts()[0];
}

TEST_F(ProgressDialog, TheEndShowsAHundredPercentAndNothingRemaining)
{
    struct Case {
        const char* name;
        size_t size;
        const char* doneText;
        size_t advancedEvents;  // one per block and one for the end of the file
    } cases[] = {
        {"three blocks", 3 * kMiB, "3.00 MB of 3.00 MB", 4},
        {"empty file", 0, "0 B of 0 B", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Image(std::string(c.name) + ".img", MixedContents(c.size, 7));
        CGatedProgressDlg dialog;
        dialog.SetOperation(OPERATION_SHRINK, path.c_str());
        struct {
            std::string title, done, rate, time, action;
            int bar = -1;
        } atResult;
        answerer->onShow = [&](const SeenBox&) {
            // The events the worker posted before its box are handled first.
            MSG msg;
            while (::PeekMessageA(&msg, dialog.m_hWnd, WM_OPERATION_PROGRESS, WM_OPERATION_PROGRESS,
                                  PM_REMOVE))
                ::DispatchMessageA(&msg);
            atResult = {Title(dialog),
                        ControlText(&dialog, IDC_DONE),
                        ControlText(&dialog, IDC_RATE),
                        ControlText(&dialog, IDC_TIME),
                        ControlText(&dialog, IDC_ACTION),
                        BarPosition(dialog)};
        };
        EXPECT_EQ(Run(dialog), IDOK);
        ASSERT_EQ(answerer->seen.size(), 1u);
        const SeenBox& result = answerer->seen[0];
        EXPECT_EQ(result.text.rfind("The number of bytes the image file occupies on disk was "
                                    "successfully shrunk from ",
                                    0),
                  0u)
            << result.text;
        EXPECT_EQ(result.icon, IDI_ASTERISK);
        EXPECT_NE(result.thread, uiThread) << "the result is the worker's message";
        // While the result is up the dialog shows the figures of the end.
        EXPECT_EQ(atResult.title, "Progress [100 %]");
        EXPECT_EQ(atResult.bar, 100);
        EXPECT_EQ(atResult.done, c.doneText);
        EXPECT_EQ(atResult.action, "Finishing...");
        EXPECT_TRUE(std::regex_match(
            atResult.time, std::regex("\\d\\d:\\d\\d:\\d\\d elapsed / 00:00:00 remaining")))
            << atResult.time;
        if (c.size == 0) {
            EXPECT_EQ(atResult.rate, "0 B/s");
        }
        std::vector<UINT> expected = {PROGRESS_STARTED};
        expected.insert(expected.end(), c.advancedEvents, PROGRESS_ADVANCED);
        expected.insert(expected.end(), {PROGRESS_FINISHING, PROGRESS_COMPLETED});
        EXPECT_EQ(dialog.gate->Events(), expected);
        EXPECT_TRUE(dialog.gate->workerOfClassLibrary);
        EXPECT_NE(dialog.gate->workerThread, uiThread);
        answerer->seen.clear();
        answerer->onShow = nullptr;
    }
}

TEST_F(ProgressDialog, ARemainingTimeOverADayDropsTheDays)
{
    std::string path = Image("day.img", MixedContents(4 * kMiB, 3));
    CGatedProgressDlg dialog;
    dialog.SetOperation(OPERATION_SHRINK, path.c_str());
    dialog.gate->holdEvent = PROGRESS_ADVANCED;
    WaitHeld(dialog);
    // Nothing processed of 90061 bytes: the average rate is 0, so 90061 s remain (one
    // day, one hour, one minute, one second).
    app.Then([&] { dialog.Task().Meter().Start(90061); });
    app.WaitUntil(
        [&] {
            dialog.PostMessage(WM_OPERATION_PROGRESS, PROGRESS_ADVANCED,
                               0);  // the throttle lets one through
            return ControlText(&dialog, IDC_DONE) == "0 B of 87.95 kB";
        },
        "an update of the new figures");
    app.Then([&] {
        EXPECT_TRUE(
            std::regex_match(ControlText(&dialog, IDC_TIME),
                             std::regex("\\d\\d:\\d\\d:\\d\\d elapsed / 01:01:01 remaining")))
            << ControlText(&dialog, IDC_TIME);
        EXPECT_EQ(ControlText(&dialog, IDC_RATE), "0 B/s");
        EXPECT_EQ(Title(dialog), "Progress [0 %]");
        ClickControl(&dialog, IDCANCEL);
        dialog.gate->Release();
    });
    EXPECT_EQ(Run(dialog), IDCANCEL);
}

TEST_F(ProgressDialog, CancelWhileTheWorkerRunsWaitsForItAndKeepsTheContents)
{
    std::string contents = MixedContents(24 * kMiB, 11);
    std::string unixPath = dir.File("mixed.img");
    std::string path = Image("mixed.img", contents);
    CGatedProgressDlg dialog;
    dialog.SetOperation(OPERATION_SHRINK, path.c_str());
    dialog.gate->holdEvent = PROGRESS_ADVANCED;
    dialog.gate->holdOccurrence = 3;
    WaitHeld(dialog);
    app.Then([&] { ClickControl(&dialog, IDCANCEL); });
    // Finishing... shows at once, while the worker is still held in its third block.
    app.WaitUntil([&] { return ControlText(&dialog, IDC_ACTION) == "Finishing..."; },
                  "the cancel showed Finishing...");
    app.Then([&] {
        EXPECT_TRUE(dialog.gate->Held());
        EXPECT_TRUE(dialog.ContinueModal()) << "the dialog ended before the worker";
        EXPECT_TRUE(dialog.Task().CancelRequested());
        dialog.gate->Release();
    });
    EXPECT_EQ(Run(dialog), IDCANCEL);
    EXPECT_EQ(dialog.gate->Events(),
              Events({PROGRESS_STARTED, PROGRESS_ADVANCED, PROGRESS_ADVANCED, PROGRESS_ADVANCED,
                      PROGRESS_FINISHING, PROGRESS_COMPLETED}));
    EXPECT_TRUE(answerer->seen.empty());
    testing_support::ExpectSameBytes(contents, testing_support::FileContents(unixPath));
}

TEST_F(ProgressDialog, AWorkerFailingAfterACancelEndsWithMinusOne)
{
    std::string unixPath = dir.File("gone.img");
    std::string path = Image("gone.img", MixedContents(4 * kMiB, 5));
    CGatedProgressDlg dialog;
    dialog.SetOperation(OPERATION_SHRINK, path.c_str());
    dialog.gate->holdEvent = PROGRESS_ADVANCED;
    WaitHeld(dialog);
    app.Then([&] { ClickControl(&dialog, IDCANCEL); });
    app.WaitUntil([&] { return ControlText(&dialog, IDC_ACTION) == "Finishing..."; },
                  "the cancel showed Finishing...");
    // The file goes while the worker holds it open: its size on disk after the scan
    // cannot be read.
    app.Then([&] {
        EXPECT_EQ(std::remove(unixPath.c_str()), 0);
        dialog.gate->Release();
    });
    EXPECT_EQ(Run(dialog), -1);
    ASSERT_EQ(answerer->seen.size(), 1u);
    EXPECT_EQ(answerer->seen[0].text.rfind("Failed to get size on disk for " + path + ".\n\n", 0),
              0u)
        << answerer->seen[0].text;
    EXPECT_NE(answerer->seen[0].text.find("(error: 0x00000002)"), std::string::npos);
    EXPECT_EQ(answerer->seen[0].icon, IDI_EXCLAMATION);
    EXPECT_EQ(dialog.gate->Events(),
              Events({PROGRESS_STARTED, PROGRESS_ADVANCED, PROGRESS_FINISHING, PROGRESS_FAILED}));
}

TEST_F(ProgressDialog, ACancelAfterTheWorkerEndedClosesAtOnceAndTheLateEventFindsNoWindow)
{
    std::string path = Image("late.img", MixedContents(kMiB, 9));
    auto dialog = std::make_unique<CGatedProgressDlg>();
    std::shared_ptr<WorkerGate> gate = dialog->gate;
    dialog->SetOperation(OPERATION_SHRINK, path.c_str());
    gate->holdEvent = PROGRESS_COMPLETED;  // the worker has cleared its running flag
    gate->holdBeforePosting = true;
    WaitHeld(*dialog);
    app.Then([&] {
        EXPECT_FALSE(dialog->Task().Running());
        ClickControl(dialog.get(), IDCANCEL);
    });
    EXPECT_EQ(dialog->DoModal(), IDCANCEL);
    EXPECT_TRUE(app.Done());
    EXPECT_TRUE(gate->Held()) << "the dialog waited for the worker's last event";
    HWND window = dialog->m_hWnd;
    EXPECT_EQ(window, nullptr);
    dialog.reset();  // the worker must touch nothing of the dialog from here on
    gate->Release();
    ASSERT_TRUE(gate->WaitFinished());
    EXPECT_FALSE(gate->lastEventFoundWindow);
    EXPECT_EQ(gate->Events().back(), static_cast<UINT>(PROGRESS_COMPLETED));
    ASSERT_EQ(answerer->seen.size(), 1u);  // the shrink's result, before the cancel
}

// The worker, the interface thread and the dialog base's fade threads at once: a drag
// by the caption while a shrink runs fades the dialog and back, and the figures go on
// changing during the drag's own message loop.
TEST_F(ProgressDialog, TheWorkerRunsOnWhileTheDialogIsDraggedAndFades)
{
    std::string unixPath = dir.File("big.img");
    testing_support::MakeZeroFile(unixPath, 5 * 1024 * kMiB);
    std::string path = testing_support::WindowsPath(unixPath);
    g_AlphaSwitch = TRUE;
    CGatedProgressDlg dialog;
    dialog.SetOperation(OPERATION_SHRINK, path.c_str());
    // Held near the end, should the drag take longer than the shrink.
    dialog.gate->holdEvent = PROGRESS_ADVANCED;
    dialog.gate->holdOccurrence = 5000;
    POINT caption{};
    std::string doneAtPress;
    auto settled = [](int alpha) {
        return !LayeredFade::Fading() && LayeredFade::CurrentAlpha() == alpha;
    };
    TimerScript script({
        {[&] { return dialog.IsWindowVisible() && !ControlText(&dialog, IDC_DONE).empty(); },
         [&] {
             EXPECT_TRUE(dialog.GetExStyle() & WS_EX_LAYERED);
             caption = CaptionPoint(dialog.m_hWnd);
             doneAtPress = ControlText(&dialog, IDC_DONE);
             headless::MoveMouse(caption.x, caption.y);
             headless::MouseButton(VK_LBUTTON, true);
         }},
        {[] { return LayeredFade::Fading() != FALSE; },
         [&] { headless::MoveMouse(caption.x + 30, caption.y + 20); }},
        // Still in the drag, faded: the worker's events are handled meanwhile, so the
        // figures change (at the throttle's pace, which may outlast the fade itself).
        {[&] { return settled(128) && ControlText(&dialog, IDC_DONE) != doneAtPress; },
         [&] {
             EXPECT_NE(::GetCapture(), nullptr) << "the drag ended early";
             headless::MouseButton(VK_LBUTTON, false);
         }},
        {[] { return ::GetCapture() == nullptr; },
         [&] {
             POINT inside{5, 5};
             ::ClientToScreen(dialog.m_hWnd, &inside);
             headless::MoveMouse(inside.x, inside.y);
         }},
        {[&] { return settled(255); }, [&] { ClickControl(&dialog, IDCANCEL); }},
    });
    EXPECT_EQ(Run(dialog), IDCANCEL);
    EXPECT_TRUE(script.Done());
    g_AlphaSwitch = FALSE;
    EXPECT_TRUE(answerer->seen.empty()) << answerer->seen[0].text;
}

}  // namespace
