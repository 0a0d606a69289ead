// The resource tables and the calls that read them: strings, icons, bitmaps, images and
// menus. Icons and bitmaps are stored as Windows stores them (icon groups of DIB or PNG
// images, DIBs without the file header) and decoded here.
#include "platform/user32/Resources.h"

#include "platform/gdi32/GdiObject.h"
#include "platform/kernel32/ImageModule.h"
#include "platform/user32/Menu.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <strings.h>
#include <tuple>
#include <vector>

namespace platform {
namespace {

std::mutex g_tablesLock;
std::vector<std::pair<const ResourceEntry*, size_t>> g_tables;  // guarded by g_tablesLock

bool SameName(LPCSTR a, LPCSTR b)
{
    if (IS_INTRESOURCE(a) || IS_INTRESOURCE(b))
        return a == b;
    return strcasecmp(a, b) == 0;
}

// "#123" names the integer resource 123, as on Windows.
LPCSTR Normalise(LPCSTR name)
{
    if (!IS_INTRESOURCE(name) && name[0] == '#')
        return MAKEINTRESOURCE(atoi(name + 1));
    return name;
}

template <class T> T Read(const BYTE* p)
{
    T value;
    memcpy(&value, p, sizeof value);
    return value;
}

struct PngReader {
    const BYTE* data;
    size_t size;
    size_t offset;
};

cairo_status_t ReadPng(void* closure, unsigned char* out, unsigned int length)
{
    auto* reader = static_cast<PngReader*>(closure);
    if (reader->offset + length > reader->size)
        return CAIRO_STATUS_READ_ERROR;
    memcpy(out, reader->data + reader->offset, length);
    reader->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

// Decodes a DIB (BITMAPINFOHEADER, palette, pixels), or an icon image whose height is
// doubled for the AND mask that follows. Returns an ARGB32 surface or null.
cairo_surface_t* DecodeDib(const BYTE* data, DWORD size, bool iconImage)
{
    if (size >= 8 && memcmp(data, "\x89PNG", 4) == 0) {
        PngReader reader{data, size, 0};
        cairo_surface_t* png = cairo_image_surface_create_from_png_stream(ReadPng, &reader);
        if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(png);
            return nullptr;
        }
        return png;
    }
    if (size < sizeof(BITMAPINFOHEADER))
        return nullptr;
    BITMAPINFOHEADER header = Read<BITMAPINFOHEADER>(data);
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biWidth <= 0 || header.biWidth > 4096 ||
        header.biCompression != BI_RGB)
        return nullptr;
    int width = header.biWidth;
    bool bottomUp = header.biHeight > 0;
    int height = std::abs(header.biHeight);
    if (iconImage)
        height /= 2;
    if (height <= 0 || height > 4096)
        return nullptr;
    int bits = header.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return nullptr;
    size_t colors = bits <= 8 ? (header.biClrUsed ? header.biClrUsed : (1u << bits)) : 0;
    size_t paletteOffset = header.biSize;
    size_t pixelOffset = paletteOffset + colors * 4;
    size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
    size_t maskStride = (static_cast<size_t>(width) + 31) / 32 * 4;
    if (pixelOffset + stride * height > size)
        return nullptr;
    bool hasMask = iconImage && pixelOffset + stride * height + maskStride * height <= size;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_surface_flush(surface);
    unsigned char* out = cairo_image_surface_get_data(surface);
    int outStride = cairo_image_surface_get_stride(surface);
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        const BYTE* row = data + pixelOffset + stride * (bottomUp ? height - 1 - y : y);
        auto* target = reinterpret_cast<uint32_t*>(out + y * outStride);
        for (int x = 0; x < width; ++x) {
            uint32_t b, g, r, a = 0xFF;
            if (bits == 32) {
                b = row[x * 4];
                g = row[x * 4 + 1];
                r = row[x * 4 + 2];
                a = row[x * 4 + 3];
                anyAlpha |= a != 0;
            } else if (bits == 24) {
                b = row[x * 3];
                g = row[x * 3 + 1];
                r = row[x * 3 + 2];
            } else {
                unsigned index = bits == 8   ? row[x]
                                 : bits == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF
                                             : (row[x / 8] >> (7 - x % 8)) & 1;
                if (index >= colors)
                    index = 0;
                const BYTE* entry = data + paletteOffset + index * 4;
                b = entry[0];
                g = entry[1];
                r = entry[2];
            }
            target[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    if (bits == 32 && anyAlpha) {
        // Premultiply, as Cairo keeps ARGB.
        for (int y = 0; y < height; ++y) {
            auto* target = reinterpret_cast<uint32_t*>(out + y * outStride);
            for (int x = 0; x < width; ++x) {
                uint32_t p = target[x], a = p >> 24;
                uint32_t r = ((p >> 16) & 0xFF) * a / 255, g = ((p >> 8) & 0xFF) * a / 255,
                         b = (p & 0xFF) * a / 255;
                target[x] = (a << 24) | (r << 16) | (g << 8) | b;
            }
        }
    } else if (hasMask) {
        const BYTE* mask = data + pixelOffset + stride * height;
        for (int y = 0; y < height; ++y) {
            const BYTE* row = mask + maskStride * (bottomUp ? height - 1 - y : y);
            auto* target = reinterpret_cast<uint32_t*>(out + y * outStride);
            for (int x = 0; x < width; ++x)
                if ((row[x / 8] >> (7 - x % 8)) & 1)
                    target[x] = 0;
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

HBITMAP BitmapFromSurface(cairo_surface_t* surface, int bits)
{
    return static_cast<HBITMAP>(GdiObject::Insert(new BitmapObject(surface, bits)));
}

// Chooses the image of an icon group closest to the wanted size (largest if none).
const void* ChooseIconImage(HINSTANCE instance, const BYTE* group, DWORD size, int want,
                            DWORD* imageSize)
{
    if (size < 6)
        return nullptr;
    WORD count = Read<WORD>(group + 4);
    if (6u + count * 14u > size || count == 0)
        return nullptr;
    int bestIndex = -1, bestScore = 1 << 30;
    for (int i = 0; i < count; ++i) {
        const BYTE* entry = group + 6 + i * 14;
        int width = entry[0] == 0 ? 256 : entry[0];
        int bitCount = Read<WORD>(entry + 6);
        int score = std::abs(width - want) * 64 - bitCount;
        if (score < bestScore) {
            bestScore = score;
            bestIndex = i;
        }
    }
    WORD id = Read<WORD>(group + 6 + bestIndex * 14 + 12);
    return FindResourceData(instance, MAKEINTRESOURCE(id), RT_ICON, imageSize);
}

// The image of a cursor group closest to the wanted width. A cursor group's entry
// holds the width and height as words, where an icon group's holds bytes.
const void* ChooseCursorImage(HINSTANCE instance, const BYTE* group, DWORD size, int want,
                              DWORD* imageSize)
{
    if (size < 6)
        return nullptr;
    WORD count = Read<WORD>(group + 4);
    if (count == 0 || 6u + count * 14u > size)
        return nullptr;
    int bestIndex = 0, bestDistance = 1 << 30;
    for (int i = 0; i < count; ++i) {
        WORD width = Read<WORD>(group + 6 + i * 14);
        int distance = std::abs((width == 0 ? 256 : width) - want);
        if (distance < bestDistance) {
            bestDistance = distance;
            bestIndex = i;
        }
    }
    WORD id = Read<WORD>(group + 6 + bestIndex * 14 + 12);
    return FindResourceData(instance, MAKEINTRESOURCE(id), RT_CURSOR, imageSize);
}

// A resource of an image module, through kernel32.
const void* ImageResourceData(HINSTANCE instance, LPCSTR name, LPCSTR type, DWORD* size)
{
    HRSRC found = FindResourceA(instance, name, type);
    HGLOBAL loaded = found ? LoadResource(instance, found) : nullptr;
    if (loaded == nullptr)
        return nullptr;
    if (size != nullptr)
        *size = SizeofResource(instance, found);
    return LockResource(loaded);
}

}  // namespace

HCURSOR LoadResourceCursor(HINSTANCE instance, LPCSTR name)
{
    DWORD groupSize = 0;
    const void* group = FindResourceData(instance, name, RT_GROUP_CURSOR, &groupSize);
    if (group == nullptr)
        return nullptr;
    DWORD imageSize = 0;
    const auto* image = static_cast<const BYTE*>(
        ChooseCursorImage(instance, static_cast<const BYTE*>(group), groupSize,
                          GetSystemMetrics(SM_CXCURSOR), &imageSize));
    if (image == nullptr || imageSize <= 4) {
        SetLastError(image == nullptr ? ERROR_RESOURCE_DATA_NOT_FOUND : ERROR_INVALID_DATA);
        return nullptr;
    }
    static std::mutex lock;
    // By the image's bytes, so a module loaded anew finds its cursor again; guarded by
    // lock, and kept for the life of the process as the cursors are.
    static auto* loaded = new std::map<std::string, HCURSOR>();
    std::lock_guard guard(lock);
    HCURSOR& cursor = (*loaded)[std::string(reinterpret_cast<const char*>(image), imageSize)];
    if (cursor != nullptr)
        return cursor;
    // The image opens with the hot spot, two words, before the DIB.
    cairo_surface_t* surface = DecodeDib(image + 4, imageSize - 4, true);
    if (surface == nullptr) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    HBITMAP color = BitmapFromSurface(surface, 32);
    ICONINFO info{FALSE, Read<WORD>(image), Read<WORD>(image + 2), nullptr, color};
    cursor = CreateIconIndirect(&info);
    DeleteObject(color);
    MakeIconShared(cursor);
    return cursor;
}

HICON LoadResourceIcon(HINSTANCE instance, LPCSTR name, int cx, int cy)
{
    DWORD groupSize = 0;
    const void* group = FindResourceData(instance, name, RT_GROUP_ICON, &groupSize);
    if (group == nullptr)
        return nullptr;
    DWORD imageSize = 0;
    // No size asked for: the size of the group's first image, as LoadImage without
    // LR_DEFAULTSIZE takes it.
    int want = cx;
    if (want <= 0 && groupSize >= 6u + 14u)
        want = static_cast<const BYTE*>(group)[6] == 0 ? 256 : static_cast<const BYTE*>(group)[6];
    const void* image = ChooseIconImage(instance, static_cast<const BYTE*>(group), groupSize,
                                        want > 0 ? want : GetSystemMetrics(SM_CXICON), &imageSize);
    if (image == nullptr) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    cairo_surface_t* surface = DecodeDib(static_cast<const BYTE*>(image), imageSize, true);
    if (surface == nullptr) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    int width = cairo_image_surface_get_width(surface),
        height = cairo_image_surface_get_height(surface);
    if ((cx > 0 && cx != width) || (cy > 0 && cy != height)) {
        cairo_surface_t* scaled = cairo_image_surface_create(
            CAIRO_FORMAT_ARGB32, cx > 0 ? cx : width, cy > 0 ? cy : height);
        cairo_t* cr = cairo_create(scaled);
        cairo_scale(cr, static_cast<double>(cx > 0 ? cx : width) / width,
                    static_cast<double>(cy > 0 ? cy : height) / height);
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        surface = scaled;
    }
    HBITMAP color = BitmapFromSurface(surface, 32);
    ICONINFO info{TRUE, 0, 0, nullptr, color};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(color);
    return icon;
}

// Shared icons by module, name and size: each is loaded once and lives for the process,
// as LoadIcon's and LR_SHARED images do on Windows.
namespace {

struct SharedIconKey {
    HINSTANCE instance;
    std::string name;  // "#id" for an ordinal
    int cx, cy;
    bool operator<(const SharedIconKey& o) const
    {
        return std::tie(instance, name, cx, cy) < std::tie(o.instance, o.name, o.cx, o.cy);
    }
};

// Never destroyed, so the icons stay reachable until the process is gone.
std::mutex g_sharedIconsLock;
auto* g_sharedIcons = new std::map<SharedIconKey, HICON>();  // guarded by g_sharedIconsLock
auto* g_retiredIcons = new std::vector<HICON>();             // guarded by g_sharedIconsLock

}  // namespace

HICON LoadSharedResourceIcon(HINSTANCE instance, LPCSTR name, int cx, int cy)
{
    LPCSTR normal = Normalise(name);
    SharedIconKey key{instance,
                      IS_INTRESOURCE(normal)
                          ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(normal))
                          : std::string(normal),
                      cx, cy};
    if (!IS_INTRESOURCE(normal))
        for (char& c : key.name)
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    std::lock_guard<std::mutex> lock(g_sharedIconsLock);
    auto found = g_sharedIcons->find(key);
    if (found != g_sharedIcons->end())
        return found->second;
    HICON icon = LoadResourceIcon(instance, name, cx, cy);
    if (icon == nullptr)
        return nullptr;
    MakeIconShared(icon);
    g_sharedIcons->emplace(key, icon);
    return icon;
}

void RegisterResourceTable(const ResourceEntry* entries, size_t count)
{
    std::lock_guard lock(g_tablesLock);
    g_tables.push_back({entries, count});
}

void UnregisterResourceTable(const ResourceEntry* entries)
{
    {
        std::lock_guard lock(g_tablesLock);
        g_tables.erase(std::remove_if(g_tables.begin(), g_tables.end(),
                                      [&](auto& t) { return t.first == entries; }),
                       g_tables.end());
    }
    // A table registered later may give the same names other icons: the shared ones
    // loaded so far stay valid for whoever holds them, but are not handed out again.
    std::lock_guard lock(g_sharedIconsLock);
    for (const auto& [key, icon] : *g_sharedIcons)
        g_retiredIcons->push_back(icon);
    g_sharedIcons->clear();
}

const void* FindResourceData(HINSTANCE instance, LPCSTR name, LPCSTR type, DWORD* size)
{
    if (name == nullptr || type == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    if (IsImageModule(instance))
        return ImageResourceData(instance, name, type, size);
    name = Normalise(name);
    type = Normalise(type);
    bool typeSeen = false;
    std::lock_guard lock(g_tablesLock);
    for (auto it = g_tables.rbegin(); it != g_tables.rend(); ++it) {
        for (size_t i = 0; i < it->second; ++i) {
            const ResourceEntry& e = it->first[i];
            if (!SameName(e.type, type))
                continue;
            typeSeen = true;
            if (SameName(e.name, name)) {
                if (size != nullptr)
                    *size = e.size;
                return e.data;
            }
        }
    }
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

}  // namespace platform

using namespace platform;

int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax)
{
    if (lpBuffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DWORD size = 0;
    const auto* block = static_cast<const BYTE*>(
        FindResourceData(hInstance, MAKEINTRESOURCE((uID >> 4) + 1), RT_STRING, &size));
    if (cchBufferMax > 0)
        lpBuffer[0] = '\0';
    if (block == nullptr)
        return 0;
    size_t at = 0;
    for (UINT i = 0; i < (uID & 15); ++i) {
        if (at + 2 > size)
            return 0;
        at += 2 + 2 * static_cast<size_t>(Read<WORD>(block + at));
    }
    if (at + 2 > size)
        return 0;
    WORD length = Read<WORD>(block + at);
    if (length == 0 || at + 2 + 2 * static_cast<size_t>(length) > size) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    std::string text;
    for (WORD i = 0; i < length; ++i) {
        unsigned code = Read<WORD>(block + at + 2 + 2 * i);
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < length) {
            unsigned low = Read<WORD>(block + at + 2 + 2 * (++i));
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        if (code < 0x80) {
            text.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            text.push_back(static_cast<char>(0xC0 | (code >> 6)));
            text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            text.push_back(static_cast<char>(0xE0 | (code >> 12)));
            text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            text.push_back(static_cast<char>(0xF0 | (code >> 18)));
            text.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    if (cchBufferMax <= 0)
        return 0;
    // Truncate on a character boundary.
    size_t copied = std::min(text.size(), static_cast<size_t>(cchBufferMax) - 1);
    while (copied > 0 && copied < text.size() &&
           (static_cast<unsigned char>(text[copied]) & 0xC0) == 0x80)
        --copied;
    memcpy(lpBuffer, text.data(), copied);
    lpBuffer[copied] = '\0';
    return static_cast<int>(copied);
}

HBITMAP WINAPI LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName)
{
    DWORD size = 0;
    const void* data = FindResourceData(hInstance, lpBitmapName, RT_BITMAP, &size);
    if (data == nullptr)
        return nullptr;
    cairo_surface_t* argb = DecodeDib(static_cast<const BYTE*>(data), size, false);
    if (argb == nullptr) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // A resource bitmap is opaque: flatten onto black like a device-compatible bitmap.
    int width = cairo_image_surface_get_width(argb), height = cairo_image_surface_get_height(argb);
    cairo_surface_t* surface = CreateImageSurface(width, height, false);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_surface(cr, argb, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(argb);
    return BitmapFromSurface(surface,
                             Read<BITMAPINFOHEADER>(static_cast<const BYTE*>(data)).biBitCount);
}

HANDLE WINAPI LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad)
{
    if (fuLoad & LR_LOADFROMFILE) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    if ((fuLoad & LR_DEFAULTSIZE) && type != IMAGE_BITMAP) {
        if (cx == 0)
            cx = GetSystemMetrics(type == IMAGE_CURSOR ? SM_CXCURSOR : SM_CXICON);
        if (cy == 0)
            cy = GetSystemMetrics(type == IMAGE_CURSOR ? SM_CYCURSOR : SM_CYICON);
    }
    switch (type) {
    case IMAGE_BITMAP: return LoadBitmapA(hInst, name);
    case IMAGE_ICON:
        if (hInst == nullptr && IS_INTRESOURCE(name) &&
            reinterpret_cast<ULONG_PTR>(name) >= 32512 &&
            reinterpret_cast<ULONG_PTR>(name) <= 32517)
            return LoadIconA(nullptr, name);
        if (fuLoad & LR_SHARED)
            return LoadSharedResourceIcon(hInst, name, cx, cy);
        return LoadResourceIcon(hInst, name, cx, cy);
    case IMAGE_CURSOR: return LoadCursorA(hInst, name);
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

HMENU WINAPI LoadMenuA(HINSTANCE hInstance, LPCSTR lpMenuName)
{
    DWORD size = 0;
    const void* data = FindResourceData(hInstance, lpMenuName, RT_MENU, &size);
    if (data == nullptr)
        return nullptr;
    HMENU menu = LoadMenuFromTemplate(data, size);
    if (menu == nullptr)
        SetLastError(ERROR_INVALID_DATA);
    return menu;
}
