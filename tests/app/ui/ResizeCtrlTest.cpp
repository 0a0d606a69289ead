// The layout resizer on the headless display: controls moved and stretched by their
// shares of each size change with the remainders carried (a control comes back exactly
// when the window does), a length held at 0 until its shortfall is made up, the shares
// refused, the sizing frame given and taken away around the same client area, the
// tracking sizes, the grip's hit test and a drag on it, and the one shared window
// procedure serving two dialogs through the window property.
#include "tests/app/ui/ToolkitFixture.h"

#include "app/ui/ResizeCtrl.h"

namespace {

using namespace toolkit_test;

// A control's rectangle in its dialog's client coordinates.
CRect PlaceOf(CWnd& dialog, int id)
{
    CRect r;
    // The screen rectangle is converted to client coordinates so that moving the dialog itself
    // does not look like a movement of the control. The id must belong to an existing control,
    // since the pointer is not checked.
    dialog.GetDlgItem(id)->GetWindowRect(&r);
    dialog.ScreenToClient(&r);
    return r;
}

CSize ClientSizeOf(CWnd& wnd)
{
    CRect r;
    wnd.GetClientRect(&r);
    return r.Size();
}

CRect WindowRectOf(CWnd& wnd)
{
    CRect r;
    wnd.GetWindowRect(&r);
    return r;
}

// Changes the dialog's outer size, and so its client size, by (dx, dy).
void GrowBy(CWnd& dialog, int dx, int dy)
{
    // The frame keeps its thickness, so adding to the outer size adds the same amount to the
    // client area. Negative values shrink it, and the top left corner stays put.
    CRect r = WindowRectOf(dialog);
    dialog.SetWindowPos(nullptr, 0, 0, r.Width() + dx, r.Height() + dy,
                        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Both dialogs are constructed without a window, and each test opens the ones it needs. TearDown
// destroys those still open before the base fixture is taken down, so a test that stops at a
// failed assertion leaves no window behind.
class Resizer : public ToolkitTest {
protected:
    void TearDown() override
    {
        for (CTestDialog* d : {&sizeable, &fixed})
            if (d->m_hWnd != nullptr)
                d->DestroyWindow();
        ToolkitTest::TearDown();
    }

    // This template already has a sizing frame and the next one has none; the frame test relies on
    // that difference.
    CTestDialog sizeable{IDD_SIZEABLE};
    CTestDialog fixed{IDD_TOOLKIT};
};

TEST_F(Resizer, ControlsFollowTheirSharesAndComeBackExactlyWithTheSize)
{
    Open(sizeable, IDD_SIZEABLE);
    CResizeCtrl& resizer = sizeable.m_resizer;
    ASSERT_TRUE(resizer.SetActive(TRUE));
    // The four numbers are the percentages of a size change that go to left, top, width and
    // height. This control keeps its corner and takes all the growth; the next moves down by the
    // full height change, the third moves right by half the width change, and the last grows by
    // half both ways.
    ASSERT_TRUE(resizer.AddControl(IDC_LIST, 0, 0, 100, 100));
    ASSERT_TRUE(resizer.AddControl(IDC_MOUNT, 0, 100, 0, 0));
    ASSERT_TRUE(resizer.AddControl(IDC_UNMOUNT, 50, 0, 0, 0));
    ASSERT_TRUE(resizer.AddControl(IDC_LIST_GROUP, 0, 0, 50, 50));
    const CRect list0 = PlaceOf(sizeable, IDC_LIST), mount0 = PlaceOf(sizeable, IDC_MOUNT),
                unmount0 = PlaceOf(sizeable, IDC_UNMOUNT),
                group0 = PlaceOf(sizeable, IDC_LIST_GROUP);

    // Each step changes the size by (dx, dy); the half-share control's left edge and the
    // group box's half-share width and height move by what the carried remainders allow.
    struct Step {
        int dx, dy;
        int unmountLeft;  // relative to the start
        // These are also measured from the start, not from the step before.
        int groupWidth, groupHeight;
    };
    // A half share adds 50 times the change to the carried remainder, moves by the whole hundreds,
    // rounded towards zero, and keeps the rest. Two steps of 1 give 50, no move, then 100, a move
    // of 1; without the carry neither would move anything. At the end, -5 gives -250, a move of -2
    // with -50 kept, and +5 gives 250 - 50 = 200, a move of 2 back to the start.
    const Step steps[] = {
        {1, 0, 0, 0, 0},    // remainder 50
        {1, 0, 1, 1, 0},    // remainder 0
        {1, 0, 1, 1, 0},    // remainder 50
        {-1, 0, 1, 1, 0},   // remainder 0
        {-1, 0, 1, 1, 0},   // remainder -50
        {-1, 0, 0, 0, 0},   // remainder 0: back where it was
        {7, 3, 3, 3, 1},    // 350 + 0, 150 + 0
        {0, 3, 3, 3, 3},    // 150 + 50
        {-7, -6, 0, 0, 0},  // back
        {-5, -5, -2, -2, -2}, {5, 5, 0, 0, 0},
    };
    // The full-share controls must follow these running totals exactly, as a share of 100 leaves
    // no remainder.
    int totalDx = 0, totalDy = 0, step = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message()
                     << "step " << step++ << " (" << s.dx << ", " << s.dy << ")");
        CSize client = ClientSizeOf(sizeable);
        GrowBy(sizeable, s.dx, s.dy);
        // The expected positions hold only if the client area changed by exactly the step, so a
        // size limited by anything else stops the test here.
        ASSERT_EQ(ClientSizeOf(sizeable), CSize(client.cx + s.dx, client.cy + s.dy));
        totalDx += s.dx;
        totalDy += s.dy;
        CRect list = PlaceOf(sizeable, IDC_LIST), mount = PlaceOf(sizeable, IDC_MOUNT),
              unmount = PlaceOf(sizeable, IDC_UNMOUNT), group = PlaceOf(sizeable, IDC_LIST_GROUP);
        EXPECT_EQ(list.TopLeft(), list0.TopLeft());
        EXPECT_EQ(list.Size(), CSize(list0.Width() + totalDx, list0.Height() + totalDy));
        EXPECT_EQ(mount,
                  CRect(mount0.left, mount0.top + totalDy, mount0.right, mount0.bottom + totalDy));
        // A left share alone moves the control sideways; its top and size must stay as they were,
        // whatever the height does.
        EXPECT_EQ(unmount.left - unmount0.left, s.unmountLeft);
        EXPECT_EQ(unmount.top, unmount0.top);
        EXPECT_EQ(unmount.Size(), unmount0.Size());
        EXPECT_EQ(group.TopLeft(), group0.TopLeft());
        EXPECT_EQ(group.Width() - group0.Width(), s.groupWidth);
        EXPECT_EQ(group.Height() - group0.Height(), s.groupHeight);
    }
}

TEST_F(Resizer, ALengthStaysAtZeroUntilItsShortfallIsMadeUp)
{
    Open(sizeable, IDD_SIZEABLE);
    CResizeCtrl& resizer = sizeable.m_resizer;
    ASSERT_TRUE(resizer.SetActive(TRUE));
    ASSERT_TRUE(resizer.AddControl(IDC_MOUNT, 0, 0, 100, 0));
    int width = PlaceOf(sizeable, IDC_MOUNT).Width();
    ASSERT_GT(width, 0);
    struct Step {
        int dx;
        int width;
    };
    // The changes add up to zero, so the control must end at its first width. The shortfall has to
    // be remembered: if the width were merely cut off at 0, the second step would already show 20
    // pixels and the last would end 30 too wide.
    const Step steps[] = {
        {-(width + 30), 0},  // 30 short
        {20, 0},             // 10 short
        {10, 0},             // even
        {5, 5},
        {width - 5, width},  // back to the start
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.dx);
        GrowBy(sizeable, s.dx, 0);
        EXPECT_EQ(PlaceOf(sizeable, IDC_MOUNT).Width(), s.width);
    }
}

TEST_F(Resizer, AddControlRefusesSharesOutsideTheTotalAndWindowsThatDoNotExist)
{
    // A resizer attached to no dialog must refuse even a window that exists.
    CResizeCtrl detached;
    EXPECT_FALSE(detached.AddControl(::GetDesktopWindow(), 0, 0, 0, 0));
    Open(sizeable, IDD_SIZEABLE);
    CResizeCtrl& resizer = sizeable.m_resizer;
    struct Case {
        int id;
        int left, top, width, height;
        bool accepted;
    };
    // Left plus width, and top plus height, may reach 100 but not pass it: 60 + 50 is refused, 50
    // + 50 accepted. The two directions are judged apart, so 100 for both left and top is fine.
    // Negative shares and an id without a control are refused. The resizer is not active here, so
    // controls can be added before activation.
    const Case cases[] = {
        {IDC_LIST, 60, 0, 50, 0, false},     {IDC_LIST, 0, 60, 0, 50, false},
        {IDC_LIST, -1, 0, 0, 0, false},      {IDC_LIST, 0, 0, 101, 0, false},
        {IDC_LIST, 0, 0, 0, -5, false},      {4711, 0, 0, 0, 0, false},
        {IDC_LIST, 50, 0, 50, 0, true},      {IDC_MOUNT, 0, 100, 0, 0, true},
        {IDC_UNMOUNT, 100, 100, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << ": " << c.left << ", " << c.top << ", "
                                        << c.width << ", " << c.height);
        EXPECT_EQ(resizer.AddControl(c.id, c.left, c.top, c.width, c.height) != FALSE, c.accepted);
    }
    // A combo box is made transparent, whatever extended style it had.
    CWnd* letters = sizeable.GetDlgItem(IDC_LETTERS);
    // Two other styles are set first, so that the comparison below shows the whole extended style
    // being replaced and not just one flag added.
    letters->ModifyStyleEx(0, WS_EX_CLIENTEDGE | WS_EX_NOPARENTNOTIFY);
    ASSERT_TRUE(resizer.AddControl(IDC_LETTERS, 0, 0, 0, 0));
    EXPECT_EQ(letters->GetExStyle(), static_cast<DWORD>(WS_EX_TRANSPARENT));
}

TEST_F(Resizer, AttachIsRefusedTwiceAndWithoutAWindow)
{
    Open(sizeable, IDD_SIZEABLE);
    // Opening the dialog has already attached its own resizer, so this is the second attempt on
    // the same object.
    EXPECT_FALSE(sizeable.m_resizer.Attach(&sizeable, FALSE, 100));
    CResizeCtrl other;
    EXPECT_FALSE(other.Attach(static_cast<CWnd*>(nullptr), FALSE, 100));
    EXPECT_FALSE(other.Attach(&fixed, FALSE, 100)) << "an object without its window yet";
    Open(fixed, IDD_TOOLKIT);
    // The refusal concerns the resizer object, not the window: this dialog has a resizer of its
    // own, and a further one can still attach to it. Passing FALSE leaves the new one inactive.
    CResizeCtrl again;
    EXPECT_TRUE(again.Attach(&fixed, FALSE, 100));
    EXPECT_FALSE(again.IsActive());
}

TEST_F(Resizer, TheSizingFrameComesAndGoesAroundTheSameClientArea)
{
    struct Case {
        CTestDialog* dialog;
        UINT dialogTemplate;
        // Whether the template itself has WS_THICKFRAME. It decides both whether activation
        // enlarges the window and which frame must remain after deactivation.
        bool hadFrame;
    };
    for (const Case& c : {Case{&fixed, IDD_TOOLKIT, false}, Case{&sizeable, IDD_SIZEABLE, true}}) {
        SCOPED_TRACE(c.dialogTemplate);
        Open(*c.dialog, c.dialogTemplate);
        CTestDialog& d = *c.dialog;
        CResizeCtrl& resizer = d.m_resizer;
        // The base left it inactive, with the frame as the template has it.
        EXPECT_FALSE(resizer.IsActive());
        EXPECT_EQ((d.GetStyle() & WS_THICKFRAME) != 0, c.hadFrame);
        const CSize client = ClientSizeOf(d);
        const CRect window = WindowRectOf(d);

        ASSERT_TRUE(resizer.SetActive(TRUE));
        EXPECT_TRUE(d.GetStyle() & WS_THICKFRAME);
        EXPECT_EQ(ClientSizeOf(d), client);
        CRect framed = WindowRectOf(d);
        // The extra thickness of a sizing frame over a dialog frame on one side. With widths of 4
        // and 3, for example, the left edge moves out by 1 and the window becomes 2 wider, while
        // the client area stays the same.
        int grow = ::GetSystemMetrics(SM_CXFRAME) - ::GetSystemMetrics(SM_CXDLGFRAME);
        if (!c.hadFrame) {
            EXPECT_EQ(framed.left, window.left - grow);
            EXPECT_EQ(framed.Width(), window.Width() + 2 * grow);
        } else {
            // The frame was there already, so activation must leave the outer rectangle alone.
            EXPECT_EQ(framed, window);
        }
        // Activating again reports FALSE and must not add the frame's thickness a second time.
        EXPECT_FALSE(resizer.SetActive(TRUE));
        EXPECT_EQ(WindowRectOf(d), framed);

        ASSERT_TRUE(resizer.SetActive(FALSE));
        // A frame that activation added is removed again, but one from the template must survive,
        // and either way the window returns to its first rectangle.
        EXPECT_EQ((d.GetStyle() & WS_THICKFRAME) != 0, c.hadFrame);
        EXPECT_EQ(ClientSizeOf(d), client);
        EXPECT_EQ(WindowRectOf(d), window);
        EXPECT_FALSE(resizer.SetActive(FALSE));
    }
}

MINMAXINFO AskMinMax(CWnd& wnd)
{
    MINMAXINFO info{};
    // Recognisable starting values: a field still holding its number afterwards was not written by
    // any window procedure.
    info.ptMinTrackSize = POINT{11, 12};
    info.ptMaxTrackSize = POINT{3000, 2000};
    wnd.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return info;
}

TEST_F(Resizer, TheMinimumTrackSizeIsTheFramedSizeOfTheInitialisationAndTheGripSizes)
{
    Open(fixed, IDD_TOOLKIT);
    CResizeCtrl& resizer = fixed.m_resizer;
    // Measured before activation, to show below that the minimum is the size with the sizing frame
    // and not this smaller one.
    const CSize outer = WindowRectOf(fixed).Size();
    ASSERT_TRUE(resizer.SetActive(TRUE));
    const CRect framed = WindowRectOf(fixed);
    MINMAXINFO info = AskMinMax(fixed);
    EXPECT_EQ(CSize(info.ptMinTrackSize), framed.Size());
    EXPECT_NE(CSize(info.ptMinTrackSize), outer);
    // The maximum is left to the system: what the window procedure answers.
    EXPECT_EQ(info.ptMaxTrackSize.x, 3000);
    // The limits are outer window sizes. This leaves 40 pixels of room in width and 30 in height
    // for the drag below.
    resizer.SetMaxTrackSize(framed.Width() + 40, framed.Height() + 30);
    info = AskMinMax(fixed);
    EXPECT_EQ(info.ptMaxTrackSize.x, framed.Width() + 40);

    // The grip answers the hit test in the client area's corner; a drag on it sizes the
    // window within the tracking sizes.
    CRect client;
    fixed.GetClientRect(&client);
    fixed.ClientToScreen(&client);
    // The right and bottom edges are exclusive, so this point lies well inside the corner. It is
    // in screen coordinates, as WM_NCHITTEST and the mouse calls need.
    POINT grip{client.right - 3, client.bottom - 3};
    // Answering with the bottom right border code makes the system treat a press here as the start
    // of a sizing drag.
    EXPECT_EQ(fixed.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(grip.x, grip.y)), HTBOTTOMRIGHT);
    POINT inside{client.left + 20, client.top + 20};
    EXPECT_EQ(fixed.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(inside.x, inside.y)), HTCLIENT);
    headless::MoveMouse(grip.x, grip.y);
    headless::MouseButton(VK_LBUTTON, true);
    headless::MoveMouse(grip.x + 25, grip.y + 10);
    // The first move stayed within both limits; this one passes the maximum width, 100 against 40,
    // and goes below the minimum height. The result must be the framed size plus 40 in width and
    // unchanged in height.
    headless::MoveMouse(grip.x + 100, grip.y - 200);
    headless::MouseButton(VK_LBUTTON, false);
    Pump();
    EXPECT_EQ(WindowRectOf(fixed), CRect(framed.left, framed.top, framed.right + 40, framed.bottom))
        << "wider up to the maximum, no lower than the minimum";

    resizer.SetActive(FALSE);
    // The drag has changed the size and deactivation the frame, so the corner must be measured
    // afresh before the hit test.
    fixed.GetClientRect(&client);
    fixed.ClientToScreen(&client);
    EXPECT_EQ(fixed.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(client.right - 3, client.bottom - 3)),
              HTCLIENT);
}

// The client pixel that the size grip's first shadow line passes through, in the corner.
COLORREF GripPixel(CWnd& dialog, CSize client)
{
    // Pending painting has to be finished first, or the pixel would still show the state before
    // the last change.
    dialog.UpdateWindow();
    HDC hdc = ::GetDC(dialog.m_hWnd);
    // The size is passed in and not read from the dialog, so that a caller can also look at the
    // place where the corner used to be.
    COLORREF pixel = ::GetPixel(hdc, client.cx - 2, client.cy - 1);
    ::ReleaseDC(dialog.m_hWnd, hdc);
    return pixel;
}

TEST_F(Resizer, TheGripIsDrawnInTheCornerWhileActiveAndFollowsTheSize)
{
    Open(fixed, IDD_TOOLKIT);
    CResizeCtrl& resizer = fixed.m_resizer;
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE), shadow = ::GetSysColor(COLOR_BTNSHADOW);
    CSize before = ClientSizeOf(fixed);
    EXPECT_EQ(GripPixel(fixed, before), face) << "inactive: no grip";
    ASSERT_TRUE(resizer.SetActive(TRUE));
    // Activation keeps the client size, so the size measured before it still points at the corner.
    EXPECT_EQ(GripPixel(fixed, before), shadow);
    GrowBy(fixed, 40, 30);
    CSize after = ClientSizeOf(fixed);
    EXPECT_EQ(GripPixel(fixed, after), shadow);
    // After the growth the old corner lies inside the client area, where a leftover grip would
    // show as shadow colour.
    EXPECT_EQ(GripPixel(fixed, before), face) << "the old grip was not painted over";
    POINT corner{after.cx - 1, after.cy - 1};
    fixed.ClientToScreen(&corner);
    EXPECT_EQ(fixed.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)), HTBOTTOMRIGHT);
    // Hiding the grip takes away its drawing and its hit test together, although the resizer is
    // still active.
    resizer.SetGripVisible(FALSE);
    EXPECT_EQ(GripPixel(fixed, after), face);
    EXPECT_EQ(fixed.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)), HTCLIENT);
}

TEST_F(Resizer, OneSharedProcedureServesEachDialogThroughItsProperty)
{
    Open(fixed, IDD_TOOLKIT);
    Open(sizeable, IDD_SIZEABLE);
    auto procOf = [](CWnd& wnd) { return ::GetWindowLongPtrA(wnd.m_hWnd, GWLP_WNDPROC); };
    // Kept to show that activation replaces the window procedure and that deactivation restores
    // this very one.
    const LONG_PTR before = procOf(sizeable);
    ASSERT_TRUE(fixed.m_resizer.SetActive(TRUE));
    ASSERT_TRUE(sizeable.m_resizer.SetActive(TRUE));
    EXPECT_EQ(procOf(fixed), procOf(sizeable));
    EXPECT_NE(procOf(sizeable), before);
    // The procedure is the same for both windows, so the property is what leads it from a window
    // to its own resizer.
    EXPECT_EQ(::GetPropA(fixed.m_hWnd, CResizeCtrl::kPropertyName), &fixed.m_resizer);
    EXPECT_EQ(::GetPropA(sizeable.m_hWnd, CResizeCtrl::kPropertyName), &sizeable.m_resizer);
    ASSERT_TRUE(fixed.m_resizer.AddControl(IDC_SINGLE_EDIT, 0, 0, 100, 0));
    ASSERT_TRUE(sizeable.m_resizer.AddControl(IDC_LIST, 0, 0, 100, 0));
    int edit = PlaceOf(fixed, IDC_SINGLE_EDIT).Width();
    int list = PlaceOf(sizeable, IDC_LIST).Width();
    // Each dialog is sized in turn while the other's control is checked too: a procedure that
    // picked the wrong resizer would move a control in the dialog that was not touched.
    GrowBy(sizeable, 9, 0);
    EXPECT_EQ(PlaceOf(sizeable, IDC_LIST).Width(), list + 9);
    EXPECT_EQ(PlaceOf(fixed, IDC_SINGLE_EDIT).Width(), edit);
    GrowBy(fixed, 4, 0);
    EXPECT_EQ(PlaceOf(fixed, IDC_SINGLE_EDIT).Width(), edit + 4);
    EXPECT_EQ(PlaceOf(sizeable, IDC_LIST).Width(), list + 9);

    ASSERT_TRUE(sizeable.m_resizer.SetActive(FALSE));
    EXPECT_EQ(procOf(sizeable), before);
    // The property must go along with the procedure, so that the window keeps no pointer to a
    // resizer that no longer serves it.
    EXPECT_EQ(::GetPropA(sizeable.m_hWnd, CResizeCtrl::kPropertyName), nullptr);
    GrowBy(sizeable, 9, 0);
    EXPECT_EQ(PlaceOf(sizeable, IDC_LIST).Width(), list + 9) << "inactive: nothing moves";

    // The window's end deactivates its resizer.
    fixed.DestroyWindow();
    // The dialog object outlives its window here, so the resizer's state can still be asked.
    // TearDown skips this dialog because its handle is null.
    EXPECT_FALSE(fixed.m_resizer.IsActive());
}

}  // namespace
