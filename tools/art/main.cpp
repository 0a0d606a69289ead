// art: draws the program's icons and About bitmap into the files its resource script
// names, at build time.
//   art OUTDIR          writes every .ico and .bmp file of the table
//   art --png OUTDIR    also writes each image as NAME-SIZE.png, for looking at them
//   art --sheet OUT.png one sheet of every icon at each size, on a dialog's grey and on
//                       white, and enlarged with its pixels kept square
#include "tools/art/ImageFiles.h"
#include "tools/art/Pictures.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

bool WritePicture(const art::Picture& picture, const std::string& dir, bool png)
{
    std::string path = dir + "/" + picture.file;
    std::string stem = path.substr(0, path.rfind('.'));
    if (picture.sizes.empty()) {
        art::Painter painter(art::kAboutWidth, art::kAboutHeight);
        picture.draw(painter);
        return art::WriteBitmapFile(path, painter) &&
               (!png || art::WritePngFile(stem + ".png", painter));
    }
    std::vector<std::unique_ptr<art::Painter>> images;
    std::vector<art::Painter*> pointers;
    for (int size : picture.sizes) {
        images.push_back(std::make_unique<art::Painter>(size, size));
        picture.draw(*images.back());
        pointers.push_back(images.back().get());
        if (png && !art::WritePngFile(stem + "-" + std::to_string(size) + ".png", *images.back()))
            return false;
    }
    return art::WriteIconFile(path, pointers);
}

constexpr int kCell = 52;
constexpr int kZoomed = 96;  // an enlarged image's side: 16 times 6, 32 times 3
constexpr int kZoomedPerRow = 8;

void Paint(cairo_t* cr, art::Painter& image, double x, double y, double zoom)
{
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, zoom, zoom);
    cairo_set_source_surface(cr, image.Surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
}

// Every icon at its real sizes in a row per size, on a dialog's grey and then on white;
// below, the 16 and 32 pixel images enlarged, eight to a row.
bool WriteSheet(const std::string& path)
{
    std::vector<const art::Picture*> icons;
    for (const art::Picture& picture : art::Pictures())
        if (!picture.sizes.empty())
            icons.push_back(&picture);
    const int sizes[] = {16, 32, 48};
    int count = static_cast<int>(icons.size());
    int zoomRows = (count + kZoomedPerRow - 1) / kZoomedPerRow;
    int zoomTop = 6 * kCell;
    art::Painter sheet(std::max(count * kCell, kZoomedPerRow * (kZoomed + 8)),
                       zoomTop + 2 * zoomRows * (kZoomed + 8));
    cairo_t* cr = sheet.Context();
    sheet.FillRect(0, 0, sheet.Width(), sheet.Height(), art::Color{0xD4D0C8});
    sheet.FillRect(0, 3 * kCell, sheet.Width(), 3 * kCell, art::Color{0xFFFFFF});
    for (int c = 0; c < count; ++c) {
        for (int row = 0; row < 3; ++row) {
            int size = sizes[row];
            const std::vector<int>& has = icons[static_cast<size_t>(c)]->sizes;
            if (std::find(has.begin(), has.end(), size) == has.end())
                continue;
            art::Painter image(size, size);
            icons[static_cast<size_t>(c)]->draw(image);
            Paint(cr, image, c * kCell + 2, row * kCell + 2, 1);
            Paint(cr, image, c * kCell + 2, (row + 3) * kCell + 2, 1);
            if (size == 48)
                continue;
            int zoomRow = (c / kZoomedPerRow) * 2 + (size == 16 ? 0 : 1);
            Paint(cr, image, (c % kZoomedPerRow) * (kZoomed + 8), zoomTop + zoomRow * (kZoomed + 8),
                  static_cast<double>(kZoomed) / size);
        }
    }
    return art::WritePngFile(path, sheet);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--sheet")
        return WriteSheet(argv[2]) ? 0 : 1;
    bool png = argc == 3 && std::string(argv[1]) == "--png";
    if (argc != 2 && !png) {
        fprintf(stderr, "usage: art [--png] OUTDIR | art --sheet OUT.png\n");
        return 2;
    }
    std::string dir = argv[argc - 1];
    for (const art::Picture& picture : art::Pictures()) {
        if (!WritePicture(picture, dir, png)) {
            fprintf(stderr, "art: cannot write %s/%s\n", dir.c_str(), picture.file);
            return 1;
        }
    }
    return 0;
}
