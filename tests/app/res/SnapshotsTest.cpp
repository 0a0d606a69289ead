// Every dialog template drawn on the headless display and read back from its snapshot:
// the picture has the window's size and is not blank, and the image-path boxes of the
// mount, create and shrink dialogs, focused and empty when the dialog opens, show a white
// field with the caret and no selection bar, where a focused drop-down list is
// highlighted.
#include "app/res/resource.h"

#include "platform/user32/HeadlessDisplay.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

INT_PTR CALLBACK KeepDialog(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

uint32_t Rgb(COLORREF c)
{
    return (static_cast<uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// A snapshot of a dialog, with its pixels by screen position.
class Picture {
public:
    explicit Picture(HWND dialog) : dialog_(dialog)
    {
        std::string png = dir_.File("dialog.png");
        written_ = headless::Snapshot(dialog, png.c_str());
        image_ = cairo_image_surface_create_from_png(png.c_str());
        cairo_surface_flush(image_);
        GetWindowRect(dialog, &frame_);
    }
    ~Picture() { cairo_surface_destroy(image_); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    bool Ok() const { return written_ && cairo_surface_status(image_) == CAIRO_STATUS_SUCCESS; }
    int Width() const { return cairo_image_surface_get_width(image_); }
    int Height() const { return cairo_image_surface_get_height(image_); }
    uint32_t At(int screenX, int screenY) const
    {
        const unsigned char* data = cairo_image_surface_get_data(image_);
        int stride = cairo_image_surface_get_stride(image_);
        return reinterpret_cast<const uint32_t*>(data + (screenY - frame_.top) *
                                                            stride)[screenX - frame_.left] &
               0xFFFFFF;
    }
    // How many pixels of a control have the colour.
    int Count(HWND control, uint32_t rgb) const
    {
        RECT box;
        GetWindowRect(control, &box);
        int count = 0;
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x)
                count += At(x, y) == rgb;
        return count;
    }
    // How many distinct colours the picture holds, up to a few.
    int Colours() const
    {
        uint32_t seen[8];
        int n = 0;
        for (int y = frame_.top; y < frame_.bottom && n < 8; ++y)
            for (int x = frame_.left; x < frame_.right && n < 8; ++x) {
                uint32_t c = At(x, y);
                bool known = false;
                for (int k = 0; k < n; ++k)
                    known |= seen[k] == c;
                if (!known)
                    seen[n++] = c;
            }
        return n;
    }

private:
    HWND dialog_;
    testing_support::TempDir dir_;
    bool written_ = false;
    cairo_surface_t* image_ = nullptr;
    RECT frame_{};
};

class Snapshots : public testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() { InitCommonControls(); }
    void SetUp() override
    {
        dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCE(GetParam()), nullptr, KeepDialog, 0);
        ASSERT_NE(dialog, nullptr);
        ShowWindow(dialog, SW_SHOW);
        UpdateWindow(dialog);
        headless::PumpMessages();
    }
    void TearDown() override
    {
        if (dialog != nullptr)
            DestroyWindow(dialog);
    }
    HWND dialog = nullptr;
};

TEST_P(Snapshots, ThePictureHasTheWindowsSizeAndIsDrawn)
{
    Picture picture(dialog);
    ASSERT_TRUE(picture.Ok());
    RECT frame;
    GetWindowRect(dialog, &frame);
    EXPECT_EQ(picture.Width(), frame.right - frame.left);
    EXPECT_EQ(picture.Height(), frame.bottom - frame.top);
    EXPECT_GE(picture.Colours(), 4);  // face, caption, text, frame at least
}

INSTANTIATE_TEST_SUITE_P(Quillon, Snapshots,
                         testing::Values(IDD_ABOUTBOX, IDD_QUILLON_DIALOG, IDD_SETTINGS, IDD_MOUNT,
                                         IDD_CREATE, IDD_SHRINK, IDD_PROGRESS, IDD_PARTITION),
                         [](const testing::TestParamInfo<int>& info) {
                             return "Dialog" + std::to_string(info.param);
                         });

class PathBoxes : public Snapshots {};

TEST_P(PathBoxes, AFocusedEmptyPathBoxIsAWhiteFieldWithTheCaret)
{
    HWND path = GetDlgItem(dialog, IDC_IMAGE_PATH);
    ASSERT_NE(path, nullptr);
    HWND edit = GetWindow(path, GW_CHILD);
    ASSERT_EQ(GetFocus(), edit) << "the path box comes first and has the focus";
    ASSERT_EQ(GetWindowTextLengthA(edit), 0);
    Picture picture(dialog);
    ASSERT_TRUE(picture.Ok());
    EXPECT_EQ(picture.Count(path, Rgb(GetSysColor(COLOR_HIGHLIGHT))), 0);
    RECT field;
    GetWindowRect(edit, &field);
    EXPECT_EQ(picture.At((field.left + field.right) / 2, (field.top + field.bottom) / 2),
              Rgb(GetSysColor(COLOR_WINDOW)));
    // The caret: a dark column near the field's left edge.
    int dark = 0;
    for (int x = field.left; x < field.left + 4; ++x)
        dark += picture.At(x, (field.top + field.bottom) / 2) == 0;
    EXPECT_GE(dark, 1);

    // A focused drop-down list shows its field highlighted, as Windows draws it.
    HWND list = GetDlgItem(dialog, GetParam() == IDD_MOUNT ? IDC_DRIVE : IDC_SIZE_UNIT);
    if (list == nullptr)
        return;
    SetFocus(list);
    headless::PumpMessages();
    Picture listPicture(dialog);
    RECT client;
    GetClientRect(list, &client);
    EXPECT_GT(listPicture.Count(list, Rgb(GetSysColor(COLOR_HIGHLIGHT))),
              client.right * client.bottom / 4);
    EXPECT_EQ(listPicture.Count(path, Rgb(GetSysColor(COLOR_HIGHLIGHT))), 0);
    int darkAfter = 0;
    for (int x = field.left; x < field.left + 4; ++x)
        darkAfter += listPicture.At(x, (field.top + field.bottom) / 2) == 0;
    EXPECT_EQ(darkAfter, 0) << "the caret went with the focus";
}

INSTANTIATE_TEST_SUITE_P(Quillon, PathBoxes, testing::Values(IDD_MOUNT, IDD_CREATE, IDD_SHRINK),
                         [](const testing::TestParamInfo<int>& info) {
                             return "Dialog" + std::to_string(info.param);
                         });

}  // namespace
