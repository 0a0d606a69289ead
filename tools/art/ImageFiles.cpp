// Icon, bitmap and PNG files of drawn pictures (see ImageFiles.h). The layouts are the
// little-endian ones Windows reads: ICONDIR and its entries, then per image a
// BITMAPINFOHEADER of twice the height, the colour rows bottom-up and the mask rows.
#include "tools/art/ImageFiles.h"

#include <cstdint>
#include <fstream>

namespace art {
namespace {

constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kIconDirSize = 6;
constexpr uint32_t kIconEntrySize = 16;
constexpr uint32_t kMaskAlpha = 128;  // pixels below this are transparent in the mask

// Collects a file in memory. Splitting values by shifts gives low byte first on any host, so
// 0x1234 is stored as 34 12.
class Bytes {
public:
    void Byte(uint8_t b) { data.push_back(static_cast<char>(b)); }
    void Word(uint16_t w)
    {
        Byte(static_cast<uint8_t>(w));
        Byte(static_cast<uint8_t>(w >> 8));
    }
    void Dword(uint32_t d)
    {
        Word(static_cast<uint16_t>(d));
        Word(static_cast<uint16_t>(d >> 16));
    }
    std::string data;
};

// Appends exactly kInfoHeaderSize bytes: 3 * 4 + 2 * 2 + 6 * 4 = 40. A positive height means that
// the rows follow from the bottom up, so callers must write them in that order.
void InfoHeader(Bytes* out, int width, int height, uint16_t bits, uint32_t imageSize)
{
    out->Dword(kInfoHeaderSize);
    out->Dword(static_cast<uint32_t>(width));
    out->Dword(static_cast<uint32_t>(height));
    out->Word(1);  // planes
    out->Word(bits);
    out->Dword(0);  // BI_RGB
    out->Dword(imageSize);
    out->Dword(0);
    out->Dword(0);
    out->Dword(0);
    out->Dword(0);
}

// Bytes in a mask row, at one bit per pixel rounded up to a multiple of four bytes: width 16 gives
// 47 / 32 * 4 = 4, width 48 gives 79 / 32 * 4 = 8.
uint32_t MaskStride(int width)
{
    return static_cast<uint32_t>((width + 31) / 32 * 4);
}

// One icon image: header, BGRA rows bottom-up, then the AND mask rows bottom-up.
std::string IconImage(Painter& p)
{
    int w = p.Width(), h = p.Height();
    uint32_t maskStride = MaskStride(w);
    // Colour and mask bytes without the header; a 16 x 16 image has 1024 + 64 = 1088.
    uint32_t size = static_cast<uint32_t>(w * h * 4) + maskStride * static_cast<uint32_t>(h);
    Bytes out;
    // The header of an icon image counts colour and mask rows together, hence the doubled height.
    InfoHeader(&out, w, h * 2, 32, size);
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            uint32_t argb = p.Pixel(x, y);
            out.Dword(argb);  // little-endian: B, G, R, A
        }
    for (int y = h - 1; y >= 0; --y) {
        // A zero bit means opaque. Only transparent pixels are set, starting at the high bit: x =
        // 10 sets 0x80 >> 2 = 0x20 in byte 1. Padding bits stay zero.
        std::string row(maskStride, '\0');
        for (int x = 0; x < w; ++x)
            if ((p.Pixel(x, y) >> 24) < kMaskAlpha)
                row[static_cast<size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
        out.data += row;
    }
    return out.data;
}

bool WriteFile(const std::string& path, const std::string& data)
{
    // Binary mode stops Windows from turning each 0x0A byte of the data into two bytes.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << data;
    return static_cast<bool>(file);
}

}  // namespace

bool WriteIconFile(const std::string& path, const std::vector<Painter*>& images)
{
    Bytes out;
    out.Word(0);
    out.Word(1);  // an icon
    out.Word(static_cast<uint16_t>(images.size()));
    std::vector<std::string> bodies;
    // The first image starts behind the directory and all entries; with two images that is 6 + 2 *
    // 16 = 38.
    uint32_t offset = kIconDirSize + kIconEntrySize * static_cast<uint32_t>(images.size());
    // Entries must all come before the image data, yet each needs its image's size, so the images
    // are built here and kept in bodies until the entries are complete. The offsets hold only if
    // bodies are appended in this same order.
    for (Painter* p : images) {
        bodies.push_back(IconImage(*p));
        // The field is one byte, and the format reads 0 as 256.
        out.Byte(static_cast<uint8_t>(p->Width() >= 256 ? 0 : p->Width()));
        out.Byte(static_cast<uint8_t>(p->Height() >= 256 ? 0 : p->Height()));
        out.Byte(0);  // no palette
        out.Byte(0);
        out.Word(1);  // planes
        out.Word(32);
        out.Dword(static_cast<uint32_t>(bodies.back().size()));
        out.Dword(offset);
        offset += static_cast<uint32_t>(bodies.back().size());
    }
    for (const std::string& body : bodies)
        out.data += body;
    return WriteFile(path, out.data);
}

bool WriteBitmapFile(const std::string& path, Painter& picture)
{
    int w = picture.Width(), h = picture.Height();
    // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and get a stride of 18 /
    // 4 * 4 = 16.
    uint32_t stride = static_cast<uint32_t>((w * 3 + 3) / 4 * 4);
    uint32_t imageSize = stride * static_cast<uint32_t>(h);
    Bytes out;
    out.Byte('B');
    out.Byte('M');
    out.Dword(kFileHeaderSize + kInfoHeaderSize + imageSize);
    out.Dword(0);
    out.Dword(kFileHeaderSize + kInfoHeaderSize);
    InfoHeader(&out, w, h, 24, imageSize);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            // Written as blue, green, red. The alpha is dropped, so a half-transparent pixel
            // appears in its full colour.
            uint32_t argb = picture.Pixel(x, y);
            out.Byte(static_cast<uint8_t>(argb));
            out.Byte(static_cast<uint8_t>(argb >> 8));
            out.Byte(static_cast<uint8_t>(argb >> 16));
        }
        for (uint32_t pad = static_cast<uint32_t>(w * 3); pad < stride; ++pad)
            out.Byte(0);
    }
    return WriteFile(path, out.data);
}

bool WritePngFile(const std::string& path, Painter& picture)
{
    // Completes any pending drawing before the surface is written out.
    cairo_surface_flush(picture.Surface());
    return cairo_surface_write_to_png(picture.Surface(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace art
