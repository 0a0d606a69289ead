// What the common controls' tests share: the platform.conf of the test's prefix, screen
// points inside a window, a snapshot of a window read back pixel by pixel (kept for a
// person to look at when QUILLON_SNAPSHOT_DIR names a folder), and the notifications a
// parent receives described in words, as the message log notes them.
#pragma once

#include "platform/user32/HeadlessDisplay.h"

#include <commctrl.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace comctl_test {

inline void WritePlatformConf(const std::string& text)
{
    testing_support::WriteTestFile(std::string(getenv("QUILLON_PREFIX")) + "/platform.conf", text);
}

// A point given in a window's client coordinates, on the screen.
inline POINT OnScreen(HWND window, int x, int y)
{
    POINT p{x, y};
    ClientToScreen(window, &p);
    return p;
}

inline void ClickAt(HWND window, int x, int y)
{
    POINT p = OnScreen(window, x, y);
    headless::Click(p.x, p.y);
}

// Processes what is ready, as a dialog's message loop does.
inline void PumpDialog(HWND dialog)
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (dialog != nullptr && IsDialogMessageA(dialog, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// A window's picture as last painted, read back from its PNG snapshot.
class Snapshot {
public:
    Snapshot(HWND topLevel, const std::string& name) : topLevel_(topLevel)
    {
        const char* keep = getenv("QUILLON_SNAPSHOT_DIR");
        path_ = (keep != nullptr ? std::string(keep) : dir_.Path()) + "/" + name + ".png";
        EXPECT_TRUE(headless::Snapshot(topLevel, path_.c_str()));
        image_ = cairo_image_surface_create_from_png(path_.c_str());
        EXPECT_EQ(cairo_surface_status(image_), CAIRO_STATUS_SUCCESS) << path_;
        cairo_surface_flush(image_);
    }
    ~Snapshot() { cairo_surface_destroy(image_); }
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    // The colour at a point of a window's client area (CLR_INVALID outside the picture).
    COLORREF At(HWND window, int x, int y) const
    {
        RECT frame;
        GetWindowRect(topLevel_, &frame);
        POINT p = OnScreen(window, x, y);
        int px = p.x - frame.left, py = p.y - frame.top;
        if (px < 0 || py < 0 || px >= cairo_image_surface_get_width(image_) ||
            py >= cairo_image_surface_get_height(image_))
            return CLR_INVALID;
        const unsigned char* row =
            cairo_image_surface_get_data(image_) + py * cairo_image_surface_get_stride(image_);
        uint32_t pixel = reinterpret_cast<const uint32_t*>(row)[px];
        return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
    }
    // How many pixels of a client rectangle of a window have a colour.
    int Count(HWND window, const RECT& area, COLORREF color) const
    {
        int count = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                count += At(window, x, y) == color;
        return count;
    }

    // How many pixels of a client rectangle of a window a test picks.
    template <typename Pick> int CountWhere(HWND window, const RECT& area, Pick pick) const
    {
        int count = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                count += pick(At(window, x, y)) ? 1 : 0;
        return count;
    }

private:
    HWND topLevel_;
    testing_support::TempDir dir_;
    std::string path_;
    cairo_surface_t* image_ = nullptr;
};

// Pixels of text drawn in black or in blue on a light background (text is smoothed, so
// few of its pixels have the colour itself).
inline bool Dark(COLORREF c)
{
    return c != CLR_INVALID && GetRValue(c) < 110 && GetGValue(c) < 110 && GetBValue(c) < 110;
}
inline bool Bluish(COLORREF c)
{
    return c != CLR_INVALID && GetBValue(c) > GetRValue(c) + 60 && GetBValue(c) > GetGValue(c) + 60;
}

inline std::string Hex(unsigned value)
{
    char text[16];
    snprintf(text, sizeof text, "%x", value);
    return text;
}

// A list view or header notification in words, for the message log's state column.
inline std::string DescribeNotification(const NMHDR* header)
{
    auto* list = reinterpret_cast<const NMLISTVIEW*>(header);
    switch (header->code) {
    case LVN_ITEMCHANGING:
    case LVN_ITEMCHANGED:
        return std::string(header->code == LVN_ITEMCHANGED ? "changed " : "changing ") +
               std::to_string(list->iItem) + ": " + Hex(list->uOldState) + " -> " +
               Hex(list->uNewState) + " (" + Hex(list->uChanged) + ")";
    case LVN_COLUMNCLICK: return "column click " + std::to_string(list->iSubItem);
    case LVN_INSERTITEM: return "insert " + std::to_string(list->iItem);
    case LVN_DELETEITEM: return "delete " + std::to_string(list->iItem);
    case LVN_DELETEALLITEMS: return "delete all";
    case LVN_KEYDOWN: return "key " + Hex(reinterpret_cast<const NMLVKEYDOWN*>(header)->wVKey);
    case NM_CLICK:
    case NM_DBLCLK: {
        auto* activate = reinterpret_cast<const NMITEMACTIVATE*>(header);
        return std::string(header->code == NM_CLICK ? "click " : "double click ") +
               std::to_string(activate->iItem) + "," + std::to_string(activate->iSubItem);
    }
    case LVN_ITEMACTIVATE:
        return "activate " + std::to_string(reinterpret_cast<const NMITEMACTIVATE*>(header)->iItem);
    case NM_SETFOCUS: return "set focus";
    case NM_KILLFOCUS: return "kill focus";
    case HDN_BEGINTRACKA: return "begin track A";
    case HDN_BEGINTRACKW: return "begin track W";
    case HDN_ENDTRACKA: return "end track A";
    case HDN_ENDTRACKW: return "end track W";
    case HDN_ITEMCHANGINGA: return "item changing A";
    case HDN_ITEMCHANGINGW: return "item changing W";
    case HDN_ITEMCHANGEDA: return "item changed A";
    case HDN_ITEMCHANGEDW: return "item changed W";
    case HDN_BEGINDRAG: return "begin drag";
    case HDN_ENDDRAG: return "end drag";
    default: return "code " + std::to_string(static_cast<int>(header->code));
    }
}

}  // namespace comctl_test
