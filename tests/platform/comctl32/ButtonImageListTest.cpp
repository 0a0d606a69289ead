// Push buttons with BCM_SETIMAGELIST image lists: the picture sits at each of the five
// alignments inside its margins with the caption beside it; the themed button shows the
// image of its state (normal, hot, pressed, disabled, defaulted), none for a state the
// list has no image for, and one image for every state; the classic button shows the
// first image; and the messages keep and hand back the list.
#include "CommonControlsFixture.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using controls_test::ColorText;
using controls_test::PixelOf;
using controls_test::Pump;
using controls_test::SolidIcon;
using controls_test::ThemeFor;

constexpr int kButtonWidth = 120;
constexpr int kButtonHeight = 40;
constexpr int kImage = 16;
const RECT kMargin{2, 1, 3, 4};

// The images of the states, in the order of the list.
const COLORREF kStateColors[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0),
                                 RGB(255, 0, 255)};

class ButtonImageLists : public controls_test::ControlsTest {
protected:
    void TearDown() override
    {
        for (HIMAGELIST list : lists)
            ImageList_Destroy(list);
        ControlsTest::TearDown();
    }
    HIMAGELIST List(int count)
    {
        HIMAGELIST list = ImageList_Create(kImage, kImage, ILC_COLOR32 | ILC_MASK, 6, 1);
        for (int i = 0; i < count; ++i) {
            HICON icon = SolidIcon(kImage, kStateColors[i]);
            ImageList_AddIcon(list, icon);
            DestroyIcon(icon);
        }
        lists.push_back(list);
        return list;
    }
    HWND Button(HIMAGELIST list, UINT align, int x = 20, int y = 20, const char* text = "Go")
    {
        HWND button = Child("Button", text, BS_PUSHBUTTON, x, y, kButtonWidth, kButtonHeight, 1001);
        BUTTON_IMAGELIST info{list, kMargin, align};
        EXPECT_TRUE(Button_SetImageList(button, &info));
        Pump();
        return button;
    }
    // The box of the caption's dark pixels, outside the picture at `image`.
    RECT CaptionBox(HWND button, POINT image)
    {
        RECT box{kButtonWidth, kButtonHeight, -1, -1};
        for (int y = 0; y < kButtonHeight; ++y)
            for (int x = 0; x < kButtonWidth; ++x) {
                if (x >= image.x && x < image.x + kImage && y >= image.y && y < image.y + kImage)
                    continue;
                COLORREF c = PixelOf(button, x, y);
                if (GetRValue(c) < 80 && GetGValue(c) < 80 && GetBValue(c) < 80 && x > 2 && y > 2 &&
                    x < kButtonWidth - 3 && y < kButtonHeight - 3) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
            }
        return box;
    }
    // Whether the picture of a colour covers exactly kImage by kImage pixels from `at`.
    void ExpectPictureAt(HWND button, POINT at, COLORREF color)
    {
        EXPECT_EQ(PixelOf(button, at.x, at.y), color) << ColorText(PixelOf(button, at.x, at.y));
        EXPECT_EQ(PixelOf(button, at.x + kImage - 1, at.y + kImage - 1), color);
        EXPECT_NE(PixelOf(button, at.x - 1, at.y + kImage / 2), color);
        EXPECT_NE(PixelOf(button, at.x + kImage, at.y + kImage / 2), color);
        EXPECT_NE(PixelOf(button, at.x + kImage / 2, at.y - 1), color);
        EXPECT_NE(PixelOf(button, at.x + kImage / 2, at.y + kImage), color);
    }

    std::vector<HIMAGELIST> lists;
};

// The themed content area is the button inset by 4 and 3; the picture and its margins
// make a 21 by 21 box.
struct AlignCase {
    const char* name;
    UINT align;
    POINT image;
    std::function<bool(const RECT&)> captionPlaced;
};

const AlignCase kAlignments[] = {
    {"left", BUTTON_IMAGELIST_ALIGN_LEFT, {6, 10}, [](const RECT& c) { return c.left >= 25; }},
    {"right", BUTTON_IMAGELIST_ALIGN_RIGHT, {97, 10}, [](const RECT& c) { return c.right <= 95; }},
    {"top", BUTTON_IMAGELIST_ALIGN_TOP, {51, 4}, [](const RECT& c) { return c.top >= 23; }},
    {"bottom",
     BUTTON_IMAGELIST_ALIGN_BOTTOM,
     {51, 17},
     [](const RECT& c) { return c.bottom <= 17; }},
    // In the middle the picture lies over the middle of the caption.
    {"centre",
     BUTTON_IMAGELIST_ALIGN_CENTER,
     {51, 10},
     [](const RECT& c) { return c.left < 51 && c.right > 67; }},
};

TEST_F(ButtonImageLists, ThePictureSitsAtEachAlignmentWithTheCaptionBesideIt)
{
    ThemeFor themed(true);
    HIMAGELIST list = List(5);
    for (const AlignCase& c : kAlignments) {
        SCOPED_TRACE(c.name);
        HWND button = Button(list, c.align, 20, 20, "Go further");
        ExpectPictureAt(button, c.image, kStateColors[0]);
        RECT caption = CaptionBox(button, c.image);
        ASSERT_GT(caption.right, caption.left) << "no caption drawn";
        EXPECT_TRUE(c.captionPlaced(caption))
            << caption.left << "," << caption.top << "-" << caption.right << "," << caption.bottom;
        DestroyWindow(button);
    }
}

struct StateCase {
    const char* name;
    std::function<void(HWND)> enter;
    int image;  // which image the themed button shows
};

void Hover(HWND button)
{
    RECT r;
    GetWindowRect(button, &r);
    headless::MoveMouse(r.left + 60, r.top + 30);
    Pump();
}

const StateCase kStates[] = {
    {"normal", [](HWND) {}, 0},
    {"hot", Hover, 1},
    {"pressed", [](HWND b) { SendMessageA(b, BM_SETSTATE, TRUE, 0); }, 2},
    {"disabled", [](HWND b) { EnableWindow(b, FALSE); }, 3},
    {"defaulted", [](HWND b) { SendMessageA(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE); }, 4},
};

TEST_F(ButtonImageLists, TheThemedButtonShowsTheImageOfItsState)
{
    ThemeFor themed(true);
    struct ListCase {
        const char* name;
        HIMAGELIST list;
        int count;
    };
    const ListCase listCases[] = {
        {"five images", List(5), 5}, {"one image", List(1), 1}, {"two images", List(2), 2}};
    POINT at{6, 10};
    for (const ListCase& l : listCases) {
        for (const StateCase& c : kStates) {
            SCOPED_TRACE(std::string(l.name) + ", " + c.name);
            HWND button = Button(l.list, BUTTON_IMAGELIST_ALIGN_LEFT);
            c.enter(button);
            Pump();
            int image = l.count == 1 ? 0 : c.image;
            if (image < l.count) {
                ExpectPictureAt(button, at, kStateColors[image]);
            } else {
                // The list has no image for this state: no picture at all.
                for (COLORREF color : kStateColors)
                    EXPECT_NE(PixelOf(button, at.x + 8, at.y + 8), color);
            }
            DestroyWindow(button);
            headless::MoveMouse(1000, 700);
            Pump();
        }
    }
}

TEST_F(ButtonImageLists, TheHotLookFollowsThePointerInAndOut)
{
    ThemeFor themed(true);
    HIMAGELIST list = List(5);
    HWND first = Button(list, BUTTON_IMAGELIST_ALIGN_LEFT, 20, 20);
    HWND second = Button(list, BUTTON_IMAGELIST_ALIGN_LEFT, 20, 80);
    POINT at{6, 10};
    Hover(first);
    ExpectPictureAt(first, at, kStateColors[1]);
    ExpectPictureAt(second, at, kStateColors[0]);
    // Straight from one button to the other: the first leaves its hot look.
    Hover(second);
    ExpectPictureAt(first, at, kStateColors[0]);
    ExpectPictureAt(second, at, kStateColors[1]);
    // Off every window.
    headless::MoveMouse(1000, 700);
    Pump();
    ExpectPictureAt(second, at, kStateColors[0]);
}

TEST_F(ButtonImageLists, TheClassicButtonShowsTheFirstImageInEveryState)
{
    ThemeFor classic(false);
    HIMAGELIST five = List(5);
    for (const StateCase& c : kStates) {
        SCOPED_TRACE(c.name);
        HWND button = Button(five, BUTTON_IMAGELIST_ALIGN_LEFT);
        c.enter(button);
        Pump();
        // Pressed, the classic content moves one pixel right and down; the default
        // button's frame takes one pixel on each side.
        std::string name = c.name;
        POINT at = name == "pressed"     ? POINT{7, 11}
                   : name == "defaulted" ? POINT{7, 10}
                                         : POINT{6, 10};
        ExpectPictureAt(button, at, kStateColors[0]);
        DestroyWindow(button);
        headless::MoveMouse(1000, 700);
        Pump();
    }
}

TEST_F(ButtonImageLists, TheMessagesKeepAndHandBackTheList)
{
    HIMAGELIST list = List(1);
    HWND button = Button(list, BUTTON_IMAGELIST_ALIGN_RIGHT);
    BUTTON_IMAGELIST got{};
    ASSERT_TRUE(Button_GetImageList(button, &got));
    EXPECT_EQ(got.himl, list);
    EXPECT_EQ(got.uAlign, (UINT)BUTTON_IMAGELIST_ALIGN_RIGHT);
    EXPECT_TRUE(EqualRect(&got.margin, &kMargin));
    EXPECT_FALSE(SendMessageA(button, BCM_GETIMAGELIST, 0, 0));
    EXPECT_FALSE(SendMessageA(button, BCM_SETIMAGELIST, 0, 0));
    // A handle that is no image list is refused and the list stays.
    BUTTON_IMAGELIST bogus{reinterpret_cast<HIMAGELIST>(&got), kMargin, 0};
    EXPECT_FALSE(Button_SetImageList(button, &bogus));
    ASSERT_TRUE(Button_GetImageList(button, &got));
    EXPECT_EQ(got.himl, list);
    // No list: no picture.
    BUTTON_IMAGELIST none{nullptr, {}, 0};
    EXPECT_TRUE(Button_SetImageList(button, &none));
    Pump();
    EXPECT_NE(PixelOf(button, 97 + 8, 10 + 8), kStateColors[0]);
}

TEST_F(ButtonImageLists, AlignmentsAndStatesAreSnapshotted)
{
    controls_test::SnapshotFolder folder;
    for (bool on : {true, false}) {
        ThemeFor theme(on);
        HIMAGELIST list = List(5);
        std::vector<HWND> buttons;
        for (size_t i = 0; i < std::size(kAlignments); ++i)
            buttons.push_back(Button(list, kAlignments[i].align, 10 + static_cast<int>(i % 3) * 150,
                                     10 + static_cast<int>(i / 3) * 50, kAlignments[i].name));
        for (size_t i = 0; i < std::size(kStates); ++i) {
            HWND b = Button(list, BUTTON_IMAGELIST_ALIGN_LEFT, 10 + static_cast<int>(i % 3) * 150,
                            120 + static_cast<int>(i / 3) * 50, kStates[i].name);
            if (std::string(kStates[i].name) != "hot")
                kStates[i].enter(b);
            buttons.push_back(b);
        }
        Hover(buttons[std::size(kAlignments) + 1]);
        std::string png = folder.File(on ? "quillon-imagelist-buttons-themed.png"
                                         : "quillon-imagelist-buttons-classic.png");
        ASSERT_TRUE(headless::Snapshot(parent, png.c_str()));
        EXPECT_GT(testing_support::ReadWholeFile(png).size(), 1000u);
        for (HWND b : buttons)
            DestroyWindow(b);
        headless::MoveMouse(1000, 700);
        Pump();
    }
}

}  // namespace
