// The program's icons and About bitmap as compiled into its resources: each icon has its
// own drawing at 16 and 32 pixels (and 48 for the application's), smallest first, in 32
// bits with an alpha channel that leaves the background transparent; each loads at the
// size asked for, and at its own size (the first image's) when none is asked for; the
// About bitmap has the size its picture control is laid out for.
#include "app/res/resource.h"

#include "platform/user32/Resources.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct GroupEntry {
    int width, height, bits;
    WORD id;
};

std::vector<GroupEntry> GroupOf(int icon)
{
    DWORD size = 0;
    const auto* group = static_cast<const BYTE*>(
        platform::FindResourceData(nullptr, MAKEINTRESOURCE(icon), RT_GROUP_ICON, &size));
    std::vector<GroupEntry> entries;
    if (group == nullptr || size < 6)
        return entries;
    WORD count;
    memcpy(&count, group + 4, 2);
    for (WORD i = 0; i < count && 6u + 14u * (i + 1u) <= size; ++i) {
        const BYTE* e = group + 6 + 14 * i;
        WORD bits, id;
        memcpy(&bits, e + 6, 2);
        memcpy(&id, e + 12, 2);
        entries.push_back({e[0] == 0 ? 256 : e[0], e[1] == 0 ? 256 : e[1], bits, id});
    }
    return entries;
}

// The alpha values of an icon image's colour rows.
std::vector<BYTE> AlphaOf(WORD imageId, int width, int height)
{
    DWORD size = 0;
    const auto* image = static_cast<const BYTE*>(
        platform::FindResourceData(nullptr, MAKEINTRESOURCE(imageId), RT_ICON, &size));
    std::vector<BYTE> alpha;
    if (image == nullptr || size < sizeof(BITMAPINFOHEADER))
        return alpha;
    BITMAPINFOHEADER header;
    memcpy(&header, image, sizeof header);
    EXPECT_EQ(header.biWidth, width);
    EXPECT_EQ(header.biHeight, 2 * height);  // colour and mask
    EXPECT_EQ(header.biBitCount, 32);
    size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (size < header.biSize + pixels * 4)
        return alpha;
    for (size_t k = 0; k < pixels; ++k)
        alpha.push_back(image[header.biSize + k * 4 + 3]);
    return alpha;
}

struct IconCase {
    int id;
    std::vector<int> sizes;
};

TEST(Icons, EachSizeIsDrawnOnItsOwnInThirtyTwoBitsWithATransparentBackground)
{
    const IconCase cases[] = {
        {IDR_MAINFRAME, {16, 32, 48}},   {IDI_DRIVE_UNKNOWN, {16, 32}},
        {IDI_DRIVE_CDROM, {16, 32}},     {IDI_DRIVE_FIXED, {16, 32}},
        {IDI_DRIVE_FLOPPY, {16, 32}},    {IDI_DRIVE_RAM, {16, 32}},
        {IDI_DRIVE_REMOVABLE, {16, 32}}, {IDI_DRIVE_REMOVABLE_RO, {16, 32}},
        {IDI_DRIVE_FIXED_RO, {16, 32}},  {IDI_DRIVE_FLOPPY_RO, {16, 32}},
        {IDI_DRIVE_RAM_RO, {16, 32}},    {IDI_UNMOUNT, {16, 32}},
        {IDI_CREATE, {16, 32}},          {IDI_MOUNT, {16, 32}},
        {IDI_SHRINK, {16, 32}},          {IDI_UNMOUNT_DISABLED, {16, 32}},
    };
    for (const IconCase& c : cases) {
        SCOPED_TRACE("icon " + std::to_string(c.id));
        std::vector<GroupEntry> group = GroupOf(c.id);
        ASSERT_EQ(group.size(), c.sizes.size());
        for (size_t i = 0; i < group.size(); ++i) {
            int size = c.sizes[i];
            EXPECT_EQ(group[i].width, size);
            EXPECT_EQ(group[i].height, size);
            EXPECT_EQ(group[i].bits, 32);
            std::vector<BYTE> alpha = AlphaOf(group[i].id, size, size);
            ASSERT_EQ(alpha.size(), static_cast<size_t>(size * size));
            size_t clear = 0, solid = 0;
            for (BYTE a : alpha) {
                clear += a == 0;
                solid += a == 255;
            }
            // A picture on a transparent ground: both kinds of pixels in good number.
            EXPECT_GT(clear, alpha.size() / 10) << size;
            EXPECT_GT(solid, alpha.size() / 4) << size;
            HICON icon = static_cast<HICON>(
                LoadImageA(nullptr, MAKEINTRESOURCE(c.id), IMAGE_ICON, size, size, 0));
            ASSERT_NE(icon, nullptr) << size;
            ICONINFO info{};
            ASSERT_TRUE(GetIconInfo(icon, &info));
            BITMAP bm{};
            GetObjectA(info.hbmColor, sizeof bm, &bm);
            EXPECT_EQ(bm.bmWidth, size);
            EXPECT_EQ(bm.bmHeight, size);
            DeleteObject(info.hbmColor);
            DeleteObject(info.hbmMask);
            DestroyIcon(icon);
        }
    }
}

TEST(Icons, TheIconsOfTheListAreDistinctPictures)
{
    const int listed[] = {IDI_DRIVE_UNKNOWN,  IDI_DRIVE_FIXED,        IDI_DRIVE_REMOVABLE,
                          IDI_DRIVE_FLOPPY,   IDI_DRIVE_CDROM,        IDI_DRIVE_RAM,
                          IDI_DRIVE_FIXED_RO, IDI_DRIVE_REMOVABLE_RO, IDI_DRIVE_FLOPPY_RO,
                          IDI_DRIVE_RAM_RO};
    std::vector<std::vector<BYTE>> seen;
    for (int id : listed) {
        std::vector<GroupEntry> group = GroupOf(id);
        ASSERT_FALSE(group.empty()) << id;
        DWORD size = 0;
        const auto* image = static_cast<const BYTE*>(
            platform::FindResourceData(nullptr, MAKEINTRESOURCE(group[0].id), RT_ICON, &size));
        ASSERT_NE(image, nullptr);
        std::vector<BYTE> bytes(image, image + size);
        for (const std::vector<BYTE>& other : seen)
            EXPECT_NE(bytes, other) << id;
        seen.push_back(bytes);
    }
}

int IconWidth(HICON icon)
{
    ICONINFO info{};
    if (!GetIconInfo(icon, &info))
        return -1;
    BITMAP bm{};
    GetObjectA(info.hbmColor, sizeof bm, &bm);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return bm.bmWidth;
}

// A button loads its icon at the icon's own size, which is that of the first image: the
// 16-pixel drawing; the default size is the system's.
TEST(Icons, AtTheirOwnSizeTheButtonIconsAreTheSixteenPixelDrawing)
{
    for (int id : {IDI_MOUNT, IDI_UNMOUNT, IDI_UNMOUNT_DISABLED, IDI_CREATE, IDI_SHRINK}) {
        auto own = static_cast<HICON>(
            LoadImageA(nullptr, MAKEINTRESOURCE(id), IMAGE_ICON, 0, 0, LR_SHARED));
        EXPECT_EQ(IconWidth(own), 16) << id;
        auto standard = static_cast<HICON>(
            LoadImageA(nullptr, MAKEINTRESOURCE(id), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
        EXPECT_EQ(IconWidth(standard), GetSystemMetrics(SM_CXICON)) << id;
    }
}

// Shared loads (LoadIcon, LR_SHARED) hand out one handle per icon and size, which
// DestroyIcon leaves alone; other loads make a new icon each time.
TEST(Icons, SharedLoadsGiveOneHandlePerIconAndSize)
{
    auto load = [](UINT flags, int size) {
        return static_cast<HICON>(
            LoadImageA(nullptr, MAKEINTRESOURCE(IDI_DRIVE_FIXED), IMAGE_ICON, size, size, flags));
    };
    HICON shared = load(LR_SHARED, 16);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(load(LR_SHARED, 16), shared);
    EXPECT_NE(load(LR_SHARED, 32), shared);
    EXPECT_TRUE(DestroyIcon(shared));
    EXPECT_EQ(IconWidth(shared), 16) << "a shared icon outlives DestroyIcon";
    HICON own = load(0, 16);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, shared);
    EXPECT_TRUE(DestroyIcon(own));
    HICON standard = LoadIconA(nullptr, MAKEINTRESOURCE(IDR_MAINFRAME));
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCE(IDR_MAINFRAME)), standard);
    EXPECT_EQ(IconWidth(standard), GetSystemMetrics(SM_CXICON));
}

TEST(AboutBitmap, HasThePixelSizeOfItsPictureControl)
{
    HBITMAP bitmap = LoadBitmapA(nullptr, MAKEINTRESOURCE(IDB_ABOUT));
    ASSERT_NE(bitmap, nullptr);
    BITMAP bm{};
    GetObjectA(bitmap, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 172);
    EXPECT_EQ(bm.bmHeight, 120);
    DeleteObject(bitmap);
}

}  // namespace
