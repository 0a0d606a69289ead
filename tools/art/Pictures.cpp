// The drawings of the program's icons and About picture (see Pictures.h). Coordinates
// are in units of a 32-unit grid (U) unless a drawing places single pixels; structural
// edges sit on even units, so that they fall on whole pixels at 16 by 16 too.
#include "tools/art/Pictures.h"

#include <cmath>

namespace art {
namespace {

// Palette.
constexpr Color kOutline{0x4A4A4A};
constexpr Color kTopLight{0xFBFBFB};
constexpr Color kTopDark{0xDADADA};
constexpr Color kFrontLight{0xCDCDCD};
constexpr Color kFrontDark{0x9C9C9C};
constexpr Color kSeam{0x858585};
constexpr Color kSlot{0x2E2E2E};
constexpr Color kLed{0x1FC21F};
constexpr Color kWhite{0xFFFFFF};
constexpr Color kHalo{0xFFFFFF, 230};
constexpr Color kRed{0xD81B1B};
constexpr Color kRedDark{0x8A0A0A};
constexpr Color kGreen{0x2DB82D};
constexpr Color kGreenDark{0x126312};
constexpr Color kBlue{0x2E6BE6};
constexpr Color kBlueDark{0x123C8C};
constexpr Color kAmber{0xF0B429};
constexpr Color kAmberDark{0x8A5A00};

// A length of the 32-unit grid in pixels of the picture, rounded to whole pixels.
int U(const Painter& p, double units)
{
    return static_cast<int>(std::lround(units * p.Width() / 32.0));
}

double Scale(const Painter& p)
{
    return p.Width() / 32.0;
}

bool Small(const Painter& p)
{
    return p.Width() < 32;
}

// Makes the four corner pixels of a box transparent, so the outline looks rounded.
void RoundCorners(Painter& p, int x, int y, int w, int h)
{
    p.ClearRect(x, y, 1, 1);
    p.ClearRect(x + w - 1, y, 1, 1);
    p.ClearRect(x, y + h - 1, 1, 1);
    p.ClearRect(x + w - 1, y + h - 1, 1, 1);
}

// A small picture given pixel by pixel: '#' is the fill, 'o' the outline, '.' nothing;
// a white halo one pixel wide sets it off from what lies below.
void PixelArt(Painter& p, int x, int y, std::initializer_list<const char*> rows, Color fill,
              Color outline)
{
    int r = 0;
    for (const char* row : rows) {
        for (int c = 0; row[c] != '\0'; ++c)
            if (row[c] != '.')
                p.FillRect(x + c - 1, y + r - 1, 3, 3, kHalo);
        ++r;
    }
    r = 0;
    for (const char* row : rows) {
        for (int c = 0; row[c] != '\0'; ++c)
            if (row[c] != '.')
                p.FillRect(x + c, y + r, 1, 1, row[c] == '#' ? fill : outline);
        ++r;
    }
}

// The body of a drive seen from the front and a little from above: a light top face, a
// seam and a darker front face, from unit row top to unit row 28 across units 2 to 30.
// Returns the pixel row where the front face begins.
int DriveBody(Painter& p, double top, double bottom = 28)
{
    int x = U(p, 2), w = U(p, 30) - x;
    int y = U(p, top), h = U(p, bottom) - y;
    int seam = y + (h * 2) / 5;
    p.GradientRect(x + 1, y + 1, w - 2, seam - y - 1, kTopLight, kTopDark);
    p.FillRect(x + 1, seam, w - 2, 1, kSeam);
    p.GradientRect(x + 1, seam + 1, w - 2, y + h - seam - 2, kFrontLight, kFrontDark);
    p.FrameRect(x, y, w, h, kOutline);
    RoundCorners(p, x, y, w, h);
    return seam + 1;
}

void Led(Painter& p, int front, Color color = kLed)
{
    int bottom = U(p, 28) - 1;
    int x = U(p, 24), w = Small(p) ? 2 : U(p, 4);
    int y = (front + bottom) / 2;
    int h = Small(p) ? 1 : std::max(2, U(p, 2));
    p.FillRect(x, y, w, h, color);
}

// A horizontal slot in the front face, from unit x0 to x1.
void Slot(Painter& p, int front, double x0, double x1)
{
    int bottom = U(p, 28) - 1;
    int y = (front + bottom) / 2;
    p.FillRect(U(p, x0), y, U(p, x1) - U(p, x0), Small(p) ? 1 : std::max(2, U(p, 2)), kSlot);
}

// An optical disc: a silver face with a faint rainbow sheen, the hub and the hole.
void OpticalDisc(Painter& p, double cx, double cy, double r, bool grey = false,
                 uint32_t tint = 0x8EC3F2)
{
    double s = Scale(p);
    double x = cx * s, y = cy * s, radius = r * s;
    cairo_t* cr = p.Context();
    cairo_pattern_t* face =
        cairo_pattern_create_linear(x - radius, y - radius, x + radius, y + radius);
    auto stop = [&](double at, uint32_t rgb) {
        cairo_pattern_add_color_stop_rgb(face, at, ((rgb >> 16) & 0xFF) / 255.0,
                                         ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
    };
    if (grey) {
        stop(0, 0xF2F2F2);
        stop(1, 0xBDBDBD);
    } else {
        stop(0, 0xF4F8FF);
        stop(0.3, tint);
        stop(0.5, 0xF8F8FF);
        stop(0.72, 0xE2A9DA);
        stop(1, 0x8FA3C8);
    }
    cairo_new_path(cr);
    cairo_arc(cr, x, y, radius - 0.5, 0, 2 * M_PI);
    cairo_set_source(cr, face);
    cairo_fill(cr);
    cairo_pattern_destroy(face);
    if (!grey) {
        // Two light wedges, the way light catches a disc's tracks.
        for (double angle : {-2.2, 0.95}) {
            cairo_new_path(cr);
            cairo_move_to(cr, x, y);
            cairo_arc(cr, x, y, radius - 1, angle, angle + 0.5);
            cairo_close_path(cr);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
            cairo_fill(cr);
        }
    }
    Color rim = grey ? Color{0x8C8C8C} : Color{0x3E4656};
    p.StrokeCircle(x, y, radius - 0.5, 1, rim);
    double hub = std::max(2.0, radius * 0.36);
    p.FillCircle(x, y, hub, grey ? Color{0xE4E4E4} : Color{0xEEF2F8});
    p.StrokeCircle(x, y, hub - 0.5, 1, grey ? Color{0xA8A8A8} : Color{0x8C96A8});
    double hole = std::max(1.0, radius * 0.16);
    p.ClearCircle(x, y, hole);
    if (!Small(p))
        p.StrokeCircle(x, y, hole + 0.5, 1, grey ? Color{0xB4B4B4} : Color{0x9AA4B4});
}

// A 3.5-inch diskette: dark body with a cut corner, the metal shutter and the label.
void Diskette(Painter& p, double left, double top, double size)
{
    int x = U(p, left), y = U(p, top), w = U(p, left + size) - x, h = U(p, top + size) - y;
    p.FillRect(x, y, w, h, Color{0x24355E});
    p.FrameRect(x, y, w, h, Color{0x101A30});
    int cut = Small(p) ? 1 : U(p, 2);
    p.ClearRect(x + w - cut, y, cut, cut);
    int shutterW = w / 2, shutterH = h * 3 / 8;
    int sx = x + (w - shutterW) / 2 + (Small(p) ? 0 : 1);
    p.GradientRect(sx, y, shutterW, shutterH, Color{0xE6E6E6}, Color{0xA8A8A8});
    if (!Small(p))
        p.FillRect(sx + shutterW - U(p, 3), y + 1, U(p, 1.5), shutterH - 2, Color{0x24355E});
    int labelTop = y + h / 2 + (Small(p) ? 0 : 1);
    p.FillRect(x + (Small(p) ? 1 : 2), labelTop, w - (Small(p) ? 2 : 4), y + h - 1 - labelTop,
               kWhite);
    if (!Small(p))
        for (int line = labelTop + 2; line < y + h - 2; line += 3)
            p.FillRect(x + 4, line, w - 8, 1, Color{0x9DB4E0});
}

// A red exclamation mark with a white halo at the right edge, the mark of a drive that
// is attached read-only.
void ReadOnlyMark(Painter& p)
{
    if (Small(p)) {
        p.FillRect(11, 5, 4, 8, kHalo);
        p.FillRect(11, 12, 4, 4, kHalo);
        p.FillRect(12, 6, 2, 6, kRed);
        p.FillRect(12, 13, 2, 2, kRed);
        return;
    }
    double s = Scale(p);
    auto at = [&](double v) { return v * s; };
    p.StrokePolygon({{at(23), at(8)}, {at(29), at(8)}, {at(28), at(22)}, {at(24), at(22)}}, 2.5 * s,
                    kHalo);
    p.FillPolygon({{at(23), at(8)}, {at(29), at(8)}, {at(28), at(22)}, {at(24), at(22)}}, kRed);
    p.StrokePolygon({{at(23), at(8)}, {at(29), at(8)}, {at(28), at(22)}, {at(24), at(22)}}, 1,
                    kRedDark);
    p.FillCircle(at(26), at(27), at(3) + 1.2, kHalo);
    p.FillCircle(at(26), at(27), at(3), kRed);
    p.StrokeCircle(at(26), at(27), at(3) - 0.5, 1, kRedDark);
}

// A badge in the bottom-right quarter: a plus, a minus, a star or a funnel, outlined.
enum class Badge { Plus, Minus, Star, Funnel };

void CrossBadge(Painter& p, bool vertical, Color fill, Color edge)
{
    if (Small(p)) {
        p.FillRect(8, 10, 8, 4, edge);
        if (vertical)
            p.FillRect(10, 8, 4, 8, edge);
        p.FillRect(9, 11, 6, 2, fill);
        if (vertical)
            p.FillRect(11, 9, 2, 6, fill);
        return;
    }
    int o = U(p, 16), n = U(p, 16), arm = n / 2, off = (n - arm) / 2, e = std::max(1, n / 16);
    p.FillRect(o, o + off, n, arm, edge);
    if (vertical)
        p.FillRect(o + off, o, arm, n, edge);
    p.FillRect(o + e, o + off + e, n - 2 * e, arm - 2 * e, fill);
    if (vertical)
        p.FillRect(o + off + e, o + e, arm - 2 * e, n - 2 * e, fill);
    // A light line along the top of the bars.
    p.FillRect(o + e, o + off + e, n - 2 * e, 1, Color{0xFFFFFF, 110});
}

void StarBadge(Painter& p)
{
    if (Small(p)) {
        PixelArt(p, 7, 8,
                 {"....o....", "...o#o...", "ooo###ooo", "o#######o", ".o#####o.", "..o###o..",
                  ".o##o##o.", ".oo...oo."},
                 kBlue, kBlueDark);
        return;
    }
    double s = Scale(p);
    double cx = 24 * s, cy = 24.4 * s, outer = 8.4 * s, inner = 3.6 * s;
    std::pair<double, double> pts[10];
    for (int i = 0; i < 10; ++i) {
        double r = i % 2 == 0 ? outer : inner;
        double angle = -M_PI / 2 + i * M_PI / 5;
        pts[i] = {cx + r * std::cos(angle), cy + r * std::sin(angle)};
    }
    auto star = [&](auto&& draw) {
        draw({pts[0], pts[1], pts[2], pts[3], pts[4], pts[5], pts[6], pts[7], pts[8], pts[9]});
    };
    star([&](std::initializer_list<std::pair<double, double>> l) {
        p.StrokePolygon(l, Small(p) ? 2 : 3, kHalo);
    });
    star([&](std::initializer_list<std::pair<double, double>> l) { p.FillPolygon(l, kBlue); });
    star([&](std::initializer_list<std::pair<double, double>> l) {
        p.StrokePolygon(l, 1, kBlueDark);
    });
}

void FunnelBadge(Painter& p)
{
    if (Small(p)) {
        PixelArt(p, 8, 8,
                 {"oooooooo", "o######o", ".o####o.", "..o##o..", "..o##o..", "..o##o..",
                  "..o##o..", "..oooo.."},
                 kAmber, kAmberDark);
        return;
    }
    // In units of the badge's eighth: a wide rim narrowing into a stem.
    double o = Small(p) ? 8 : 16 * Scale(p), u = Small(p) ? 1 : 2 * Scale(p);
    auto f = [&](double x, double y) { return std::pair<double, double>{o + x * u, o + y * u}; };
    p.StrokePolygon({f(0, 0), f(8, 0), f(8, 1), f(5, 4), f(5, 8), f(3, 8), f(3, 4), f(0, 1)},
                    Small(p) ? 2 : 3, kHalo);
    p.FillPolygon({f(0, 0), f(8, 0), f(8, 1), f(5, 4), f(5, 8), f(3, 8), f(3, 4), f(0, 1)}, kAmber);
    p.StrokePolygon({f(0.5, 0.5), f(7.5, 0.5), f(7.5, 1.2), f(4.5, 4.2), f(4.5, 7.5), f(3.5, 7.5),
                     f(3.5, 4.2), f(0.5, 1.2)},
                    1, kAmberDark);
}

void DrawBadge(Painter& p, Badge badge, bool grey = false)
{
    switch (badge) {
    case Badge::Plus: CrossBadge(p, true, kGreen, kGreenDark); break;
    case Badge::Minus:
        CrossBadge(p, false, grey ? Color{0xB0B0B0} : kRed, grey ? Color{0x7A7A7A} : kRedDark);
        break;
    case Badge::Star: StarBadge(p); break;
    case Badge::Funnel: FunnelBadge(p); break;
    }
}

// The pictures ------------------------------------------------------------------------

void HardDisk(Painter& p)
{
    int front = DriveBody(p, 12);
    if (!Small(p)) {
        // Ventilation ribs at the left of the front face.
        for (int k = 0; k < 3; ++k)
            p.FillRect(U(p, 5) + k * U(p, 2), front + 2, 1, U(p, 28) - front - 4, kSeam);
    }
    Led(p, front);
}

void CdDrive(Painter& p)
{
    OpticalDisc(p, 16, 10, 10);
    int front = DriveBody(p, 14);
    Slot(p, front, 5, 20);
    Led(p, front);
}

void FloppyDrive(Painter& p)
{
    Diskette(p, 8, 0, 16);
    int front = DriveBody(p, 14);
    Slot(p, front, 5, 19);
    int bottom = U(p, 28) - 1;
    if (!Small(p))
        p.FillRect(U(p, 20), (front + bottom) / 2 - 1, U(p, 2), U(p, 4), kSeam);  // eject button
    Led(p, front);
}

void RemovableDrive(Painter& p)
{
    // A flat cartridge half inserted into a flat drive.
    int cx = U(p, 8), cy = U(p, 8), cw = U(p, 24) - cx, ch = U(p, 22) - cy;
    p.GradientRect(cx, cy, cw, ch, Color{0x5C8FD6}, Color{0x2F5EA8});
    p.FrameRect(cx, cy, cw, ch, Color{0x1B3A6E});
    if (!Small(p))
        p.FillRect(cx + 3, cy + 3, cw - 6, U(p, 4), Color{0xE8EEF8});
    else
        p.FillRect(cx + 2, cy + 1, cw - 4, 1, Color{0xE8EEF8});
    int front = DriveBody(p, 18);
    Slot(p, front, 5, 21);
    Led(p, front);
}

void MemoryChip(Painter& p)
{
    if (Small(p)) {
        for (int x = 3; x <= 12; x += 3) {
            p.FillRect(x, 2, 2, 2, Color{0xB9B9B9});
            p.FillRect(x, 12, 2, 2, Color{0xB9B9B9});
        }
        p.FillRect(1, 4, 14, 8, Color{0x2B2B2B});
        p.FillRect(2, 5, 12, 1, Color{0x505050});
        p.FillRect(1, 7, 1, 2, Color{0x0E0E0E});  // the notch
        p.FillRect(3, 9, 1, 1, Color{0xDADADA});  // pin 1
        RoundCorners(p, 1, 4, 14, 8);
        return;
    }
    int x = U(p, 2), y = U(p, 8), w = U(p, 30) - x, h = U(p, 24) - y;
    int pinW = U(p, 3), pinH = U(p, 4);
    for (int k = 0; k < 5; ++k) {
        int px = U(p, 5) + k * U(p, 5);
        p.GradientRect(px, y - pinH, pinW, pinH, Color{0xE8E8E8}, Color{0x9A9A9A});
        p.GradientRect(px, y + h, pinW, pinH, Color{0x9A9A9A}, Color{0xE8E8E8});
    }
    p.GradientRect(x, y, w, h, Color{0x4A4A4A}, Color{0x1E1E1E});
    p.FrameRect(x, y, w, h, Color{0x101010});
    p.FillRect(x + 1, y + 1, w - 2, 1, Color{0x6A6A6A});
    RoundCorners(p, x, y, w, h);
    double s = Scale(p);
    p.FillCircle(x, y + h / 2.0, 2.5 * s, Color{0x0A0A0A});                // notch
    p.FillCircle(x + 4.5 * s, y + h - 4.5 * s, 1.5 * s, Color{0xD0D0D0});  // pin 1
    p.FillRect(U(p, 11), y + h / 2 - 1, U(p, 14), std::max(1, U(p, 1.5)), Color{0x777777});
}

void QuestionMark(Painter& p)
{
    if (Small(p)) {
        PixelArt(p, 10, 5, {".###.", "##.##", "...##", "..##.", "..#..", ".....", "..#.."}, kBlue,
                 kBlue);
        return;
    }
    double s = Scale(p);
    cairo_t* cr = p.Context();
    auto path = [&] {
        cairo_new_path(cr);
        cairo_arc(cr, 23 * s, 14 * s, 4.5 * s, M_PI, 2.3 * M_PI);
        cairo_line_to(cr, 23 * s, 21 * s);
        cairo_line_to(cr, 23 * s, 23 * s);
    };
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    path();
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_set_line_width(cr, 6 * s);
    cairo_stroke(cr);
    p.FillCircle(23 * s, 28 * s, 3 * s, kHalo);
    path();
    cairo_set_source_rgb(cr, 0x2E / 255.0, 0x6B / 255.0, 0xE6 / 255.0);
    cairo_set_line_width(cr, 3 * s);
    cairo_stroke(cr);
    p.FillCircle(23 * s, 28 * s, 1.8 * s, kBlue);
}

void UnknownDisc(Painter& p)
{
    OpticalDisc(p, 14, 16, 14);
    QuestionMark(p);
}

void FixedReadOnly(Painter& p)
{
    HardDisk(p);
    ReadOnlyMark(p);
}

void RemovableReadOnly(Painter& p)
{
    RemovableDrive(p);
    ReadOnlyMark(p);
}

void FloppyReadOnly(Painter& p)
{
    FloppyDrive(p);
    ReadOnlyMark(p);
}

void MemoryReadOnly(Painter& p)
{
    MemoryChip(p);
    ReadOnlyMark(p);
}

// The command buttons' discs: the disc in the upper left, the badge over its lower right.
void ButtonDisc(Painter& p, Badge badge, bool grey = false)
{
    OpticalDisc(p, 14, 14, 14, grey);
    DrawBadge(p, badge, grey);
}

void MountIcon(Painter& p)
{
    ButtonDisc(p, Badge::Plus);
}
void UnmountIcon(Painter& p)
{
    ButtonDisc(p, Badge::Minus);
}
void UnmountDisabledIcon(Painter& p)
{
    ButtonDisc(p, Badge::Minus, true);
}
void CreateIcon(Painter& p)
{
    ButtonDisc(p, Badge::Star);
}
void ShrinkIcon(Painter& p)
{
    ButtonDisc(p, Badge::Funnel);
}

// The application: a golden disc sinking into a drive, an image becoming a drive.
void Application(Painter& p)
{
    OpticalDisc(p, 16, 11, 11, false, 0xF2D27A);
    int front = DriveBody(p, 17, 30);
    Slot(p, front, 5, 18);
    int bottom = U(p, 30) - 1;
    int y = (front + bottom) / 2;
    p.FillRect(U(p, 23), y, Small(p) ? 3 : U(p, 5), Small(p) ? 1 : std::max(2, U(p, 2)),
               Color{0x2F8CFF});
}

// The About picture: a sky-blue field, the application's drawing large on the left and
// the product's name on the right.
void AboutPicture(Painter& p)
{
    p.GradientRect(0, 0, p.Width(), p.Height(), Color{0xDCE9FA}, Color{0xFFFFFF});
    {
        Painter icon(96, 96);
        Application(icon);
        cairo_t* cr = p.Context();
        cairo_set_source_surface(cr, icon.Surface(), 6, 12);
        cairo_paint(cr);
    }
    cairo_t* cr = p.Context();
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 17);
    cairo_set_source_rgb(cr, 0x12 / 255.0, 0x3C / 255.0, 0x8C / 255.0);
    cairo_move_to(cr, 102, 58);
    cairo_show_text(cr, "Quillon");
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 9);
    cairo_set_source_rgb(cr, 0.35, 0.4, 0.5);
    cairo_move_to(cr, 103, 74);
    cairo_show_text(cr, "disk images");
    cairo_move_to(cr, 103, 85);
    cairo_show_text(cr, "as drives");
}

}  // namespace

const std::vector<Picture>& Pictures()
{
    static const std::vector<Picture> pictures = {
        {"app.ico", "a golden disc sinking into a drive", Application, {16, 32, 48}},
        {"drive_unknown.ico", "a disc with a question mark", UnknownDisc, {16, 32}},
        {"drive_cdrom.ico", "a CD drive", CdDrive, {16, 32}},
        {"drive_fixed.ico", "a hard disk drive", HardDisk, {16, 32}},
        {"drive_floppy.ico", "a floppy drive", FloppyDrive, {16, 32}},
        {"drive_ram.ico", "a memory chip", MemoryChip, {16, 32}},
        {"drive_removable.ico", "a flat removable drive", RemovableDrive, {16, 32}},
        {"drive_removable_ro.ico",
         "a removable drive with a red exclamation mark",
         RemovableReadOnly,
         {16, 32}},
        {"drive_fixed_ro.ico",
         "a hard disk drive with a red exclamation mark",
         FixedReadOnly,
         {16, 32}},
        {"drive_floppy_ro.ico",
         "a floppy drive with a red exclamation mark",
         FloppyReadOnly,
         {16, 32}},
        {"drive_ram_ro.ico", "a memory chip with a red exclamation mark", MemoryReadOnly, {16, 32}},
        {"unmount.ico", "a disc with a red minus", UnmountIcon, {16, 32}},
        {"create.ico", "a disc with a blue star", CreateIcon, {16, 32}},
        {"mount.ico", "a disc with a green plus", MountIcon, {16, 32}},
        {"shrink.ico", "a disc with a funnel", ShrinkIcon, {16, 32}},
        {"unmount_disabled.ico", "a grey disc with a minus", UnmountDisabledIcon, {16, 32}},
        {"about.bmp", "the application's drawing and the product name", AboutPicture, {}},
    };
    return pictures;
}

}  // namespace art
