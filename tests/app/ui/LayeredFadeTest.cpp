// The drag translucency of the dialog base on the headless display: a drag by the caption
// fades the dialog in ten steps to alpha 128 and the end of the drag brings it back in ten
// steps to 255, as the screen shows each step; a drag during the fade-back turns the fade
// round from where it stands; with the alpha switch off nothing is layered or faded.
#include "tests/app/ui/ToolkitFixture.h"

#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace {

using namespace toolkit_test;

// Steps of a scripted user, run from a timer in order, each once its condition holds.
// The timer also runs inside the caption drag's own message loop.
class Script {
public:
    using Step = std::pair<std::function<bool()>, std::function<void()>>;
    explicit Script(std::deque<Step> steps) : steps_(std::move(steps))
    {
        current() = this;
        timer_ = ::SetTimer(nullptr, 0, 2, &Tick);
    }
    ~Script()
    {
        ::KillTimer(nullptr, timer_);
        current() = nullptr;
    }
    bool Done() const { return steps_.empty(); }

private:
    static Script*& current()
    {
        static Script* script = nullptr;
        return script;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        Script* self = current();
        if (self == nullptr || self->steps_.empty() || !self->steps_.front().first())
            return;
        std::function<void()> action = std::move(self->steps_.front().second);
        self->steps_.pop_front();
        action();
    }

    std::deque<Step> steps_;
    UINT_PTR timer_;
};

bool Always()
{
    return true;
}

// A point of the dialog's caption, found by hit-testing down from its top edge.
POINT CaptionPoint(HWND dialog)
{
    RECT r;
    ::GetWindowRect(dialog, &r);
    POINT p{(r.left + r.right) / 2, r.top};
    while (p.y < r.bottom &&
           ::SendMessageA(dialog, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)) != HTCAPTION)
        ++p.y;
    return p;
}

POINT InsideClient(HWND dialog)
{
    POINT p{5, 5};
    ::ClientToScreen(dialog, &p);
    return p;
}

BYTE AlphaOf(HWND dialog)
{
    BYTE alpha = 0;
    ::GetLayeredWindowAttributes(dialog, nullptr, &alpha, nullptr);
    return alpha;
}

// The alphas a fade from `from` gives when it steps by `step` until it passes `until`.
std::vector<BYTE> Fade(int from, float step, int until)
{
    std::vector<BYTE> alphas;
    float x = static_cast<float>(from) + step;
    for (;;) {
        int alpha = static_cast<int>(x + 0.5f);
        alphas.push_back(static_cast<BYTE>(alpha));
        if (step < 0 ? alpha <= until : alpha >= until)
            return alphas;
        x += step;
    }
}

bool Settled(int alpha)
{
    return !LayeredFade::Fading() && LayeredFade::CurrentAlpha() == alpha;
}

class DragFade : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        g_AlphaSwitch = TRUE;
    }
    void TearDown() override
    {
        // No fade thread may outlive the test's dialog.
        EXPECT_TRUE(PumpUntil([] { return !LayeredFade::Fading(); }));
        ToolkitTest::TearDown();
    }
};

const std::vector<BYTE> kToMoving{242, 230, 217, 204, 192, 179, 166, 153, 141, 128};
// In single precision the fifth step back, 128 + 5 x 12.7, falls just short of 191.5.
const std::vector<BYTE> kToNormal{141, 153, 166, 179, 191, 204, 217, 230, 242, 255};

TEST_F(DragFade, ADragFadesToHalfInTenStepsAndItsEndFadesBack)
{
    CTestDialog dialog(IDD_TOOLKIT);
    Open(dialog, IDD_TOOLKIT);
    HWND hwnd = dialog.m_hWnd;
    ASSERT_TRUE(dialog.GetExStyle() & WS_EX_LAYERED);
    EXPECT_EQ(AlphaOf(hwnd), 255);
    headless::ClearOpacities();

    POINT caption = CaptionPoint(hwnd);
    RECT before;
    ::GetWindowRect(hwnd, &before);
    headless::MoveMouse(caption.x, caption.y);
    Script script({
        {Always, [&] { headless::MouseButton(VK_LBUTTON, true); }},
        {[] { return LayeredFade::Fading() != FALSE; },
         [&] { headless::MoveMouse(caption.x + 40, caption.y + 30); }},
        {[] { return Settled(128); }, [] { headless::MouseButton(VK_LBUTTON, false); }},
        {[&] { return ::GetCapture() == nullptr; },
         [&] {
             EXPECT_EQ(headless::Opacities(hwnd), kToMoving);
             EXPECT_EQ(AlphaOf(hwnd), 128);
             POINT inside = InsideClient(hwnd);
             headless::MoveMouse(inside.x, inside.y);
         }},
    });
    ASSERT_TRUE(PumpUntil([&] { return script.Done() && Settled(255); }));
    std::vector<BYTE> expected = kToMoving;
    expected.insert(expected.end(), kToNormal.begin(), kToNormal.end());
    EXPECT_EQ(headless::Opacities(hwnd), expected);
    EXPECT_EQ(AlphaOf(hwnd), 255);
    // The drag itself moved the window.
    RECT after;
    ::GetWindowRect(hwnd, &after);
    EXPECT_EQ(after.left - before.left, 40);
    EXPECT_EQ(after.top - before.top, 30);
    dialog.DestroyWindow();
}

TEST_F(DragFade, ADragDuringTheFadeBackTurnsTheFadeRoundFromWhereItStands)
{
    CTestDialog dialog(IDD_TOOLKIT);
    Open(dialog, IDD_TOOLKIT);
    HWND hwnd = dialog.m_hWnd;
    headless::ClearOpacities();
    POINT caption = CaptionPoint(hwnd);
    // Each press lands elsewhere on the caption, so the second is no double click.
    int presses = 0;
    auto pressOnCaption = [&] {
        headless::MoveMouse(caption.x + 30 * presses++, caption.y);
        headless::MouseButton(VK_LBUTTON, true);
    };
    auto releaseAndLeaveCaption = [&] {
        headless::MouseButton(VK_LBUTTON, false);
        POINT inside = InsideClient(hwnd);
        headless::MoveMouse(inside.x, inside.y);
    };
    auto stepsShown = [&] { return headless::Opacities(hwnd).size(); };
    Script script({
        {Always, pressOnCaption},
        {[] { return Settled(128); }, releaseAndLeaveCaption},
        // Three steps into the fade-back, the caption is pressed again.
        {[&] { return stepsShown() >= kToMoving.size() + 3; }, pressOnCaption},
        {[] { return Settled(128); }, releaseAndLeaveCaption},
    });
    ASSERT_TRUE(PumpUntil([&] { return script.Done() && Settled(255); }))
        << testing::PrintToString(headless::Opacities(hwnd)) << " alpha "
        << LayeredFade::CurrentAlpha() << (LayeredFade::Fading() ? " fading" : "")
        << (script.Done() ? " done" : "");

    std::vector<BYTE> shown = headless::Opacities(hwnd);
    ASSERT_GT(shown.size(), kToMoving.size() + 3);
    std::vector<BYTE> expected = kToMoving;
    // The fade-back up to the step where it was turned round.
    size_t peak = kToMoving.size();
    while (peak + 1 < shown.size() && shown[peak + 1] > shown[peak])
        ++peak;
    ASSERT_GE(peak, kToMoving.size() + 2);
    ASSERT_LT(shown[peak], 255) << "the second drag came after the fade-back had ended";
    expected.insert(expected.end(), kToNormal.begin(),
                    kToNormal.begin() + static_cast<long>(peak - kToMoving.size() + 1));
    std::vector<BYTE> down = Fade(shown[peak], -12.7f, 128);
    expected.insert(expected.end(), down.begin(), down.end());
    std::vector<BYTE> up = Fade(down.back(), 12.7f, 255);
    expected.insert(expected.end(), up.begin(), up.end());
    EXPECT_EQ(shown, expected);
    dialog.DestroyWindow();
}

// Presses and releases faster than a fade step: each new fade must take over from the one
// before, never wait for a fade that itself waits for it.
TEST_F(DragFade, DragsInQuickSuccessionNeverLeaveTwoFadesWaitingForEachOther)
{
    CTestDialog dialog(IDD_TOOLKIT);
    Open(dialog, IDD_TOOLKIT);
    LayeredFade& fade = dialog.m_layeredFade;
    auto press = [&] {
        fade.Observe(&dialog, WM_NCLBUTTONDOWN, HTCAPTION);
        fade.Observe(&dialog, WM_SYSCOMMAND, SC_MOVE | HTCAPTION);
    };
    auto release = [&] { fade.Observe(&dialog, WM_SETCURSOR, 0); };
    for (int i = 0; i < 60; ++i) {
        press();
        ::Sleep(static_cast<DWORD>(i % 5) * 3);
        release();
        ::Sleep(static_cast<DWORD>(i % 3));
    }
    // A last drag and its end: the dialog fades to half and back to opaque, whatever the
    // presses before left running.
    // A fade that starts between two steps of the usual ten stops within one step below
    // 128.
    press();
    auto atHalf = [] {
        int alpha = LayeredFade::CurrentAlpha();
        return !LayeredFade::Fading() && alpha <= 128 && alpha > 128 - 13;
    };
    ASSERT_TRUE(PumpUntil(atHalf))
        << "alpha " << LayeredFade::CurrentAlpha() << (LayeredFade::Fading() ? ", fading" : "");
    EXPECT_EQ(AlphaOf(dialog.m_hWnd), LayeredFade::CurrentAlpha());
    release();
    ASSERT_TRUE(PumpUntil([] { return Settled(255); }))
        << "alpha " << LayeredFade::CurrentAlpha() << (LayeredFade::Fading() ? ", fading" : "");
    EXPECT_EQ(AlphaOf(dialog.m_hWnd), 255);
    dialog.DestroyWindow();
}

TEST_F(DragFade, AFadeWhoseDialogGoesEndsWithoutHarm)
{
    auto dialog = std::make_unique<CTestDialog>(IDD_TOOLKIT);
    Open(*dialog, IDD_TOOLKIT);
    HWND hwnd = dialog->m_hWnd;
    headless::ClearOpacities();
    dialog->m_layeredFade.Observe(dialog.get(), WM_NCLBUTTONDOWN, HTCAPTION);
    dialog->m_layeredFade.Observe(dialog.get(), WM_SYSCOMMAND, SC_MOVE | HTCAPTION);
    ASSERT_TRUE(PumpUntil([&] { return headless::Opacities(hwnd).size() >= 2; }));
    dialog->DestroyWindow();
    dialog.reset();
    // The fade goes on to its end, its steps refused for the handle that is gone.
    ASSERT_TRUE(PumpUntil([] { return !LayeredFade::Fading(); }, 2000));
    EXPECT_LT(headless::Opacities(hwnd).size(), kToMoving.size());
    EXPECT_LE(LayeredFade::CurrentAlpha(), 128);
}

TEST_F(DragFade, WithTheAlphaSwitchOffNoDialogIsLayeredAndADragFadesNothing)
{
    g_AlphaSwitch = FALSE;
    CTestDialog dialog(IDD_TOOLKIT);
    Open(dialog, IDD_TOOLKIT);
    HWND hwnd = dialog.m_hWnd;
    EXPECT_FALSE(dialog.GetExStyle() & WS_EX_LAYERED);
    headless::ClearOpacities();
    POINT caption = CaptionPoint(hwnd);
    headless::MoveMouse(caption.x, caption.y);
    Script script({
        {Always, [] { headless::MouseButton(VK_LBUTTON, true); }},
        {Always, [&] { headless::MoveMouse(caption.x + 10, caption.y + 10); }},
        {Always, [] { headless::MouseButton(VK_LBUTTON, false); }},
        {[] { return ::GetCapture() == nullptr; },
         [&] {
             POINT inside = InsideClient(hwnd);
             headless::MoveMouse(inside.x, inside.y);
         }},
    });
    ASSERT_TRUE(PumpUntil([&] { return script.Done(); }));
    Pump();
    EXPECT_FALSE(LayeredFade::Fading());
    EXPECT_TRUE(headless::Opacities(hwnd).empty());
    EXPECT_FALSE(dialog.GetExStyle() & WS_EX_LAYERED);
    dialog.DestroyWindow();
}

}  // namespace
