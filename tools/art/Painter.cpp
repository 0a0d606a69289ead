// Cairo drawing in pixel coordinates (see Painter.h).
#include "tools/art/Painter.h"

namespace art {
namespace {

// Takes one byte of a 0xRRGGBB colour (shift 16 for red, 8 for green, 0 for blue) and scales it to
// cairo's range of 0 to 1.
double Channel(uint32_t rgb, int shift)
{
    return ((rgb >> shift) & 0xFF) / 255.0;
}

void AddStop(cairo_pattern_t* pattern, double offset, Color c)
{
    cairo_pattern_add_color_stop_rgba(pattern, offset, Channel(c.rgb, 16), Channel(c.rgb, 8),
                                      Channel(c.rgb, 0), c.alpha / 255.0);
}

}  // namespace

// The context is created from surface_, so that member must be declared before cr_ in the class. A
// new image surface is fully transparent.
Painter::Painter(int width, int height)
    : width_(width), height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_))
{
}

Painter::~Painter()
{
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

void Painter::SetColor(Color c)
{
    cairo_set_source_rgba(cr_, Channel(c.rgb, 16), Channel(c.rgb, 8), Channel(c.rgb, 0),
                          c.alpha / 255.0);
}

void Painter::FillRect(int x, int y, int w, int h, Color color)
{
    SetColor(color);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_fill(cr_);
}

void Painter::GradientRect(int x, int y, int w, int h, Color top, Color bottom)
{
    // The line runs only in y, so each row has one colour across the rectangle, from top at y to
    // bottom at y + h.
    cairo_pattern_t* pattern = cairo_pattern_create_linear(0, y, 0, y + h);
    AddStop(pattern, 0, top);
    AddStop(pattern, 1, bottom);
    cairo_set_source(cr_, pattern);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_fill(cr_);
    // The context holds its own reference to the pattern as its source, so this only gives up
    // ours.
    cairo_pattern_destroy(pattern);
}

void Painter::FrameRect(int x, int y, int w, int h, Color color)
{
    // The sides leave out the first and last row. Each corner is thus painted once, and a
    // translucent colour is not blended twice there.
    FillRect(x, y, w, 1, color);
    FillRect(x, y + h - 1, w, 1, color);
    FillRect(x, y + 1, 1, h - 2, color);
    FillRect(x + w - 1, y + 1, 1, h - 2, color);
}

void Painter::ClearRect(int x, int y, int w, int h)
{
    // Save and restore confine the clear operator to this call; otherwise later drawing would
    // erase too.
    cairo_save(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_fill(cr_);
    cairo_restore(cr_);
}

void Painter::FillCircle(double cx, double cy, double r, Color color)
{
    SetColor(color);
    // cairo_arc draws a line from the current point if there is one, so the path must start empty.
    cairo_new_path(cr_);
    cairo_arc(cr_, cx, cy, r, 0, 2 * 3.14159265358979);
    cairo_fill(cr_);
}

void Painter::StrokeCircle(double cx, double cy, double r, double width, Color color)
{
    SetColor(color);
    cairo_new_path(cr_);
    cairo_arc(cr_, cx, cy, r, 0, 2 * 3.14159265358979);
    // The line is centred on the circle and covers r - width / 2 to r + width / 2.
    cairo_set_line_width(cr_, width);
    cairo_stroke(cr_);
}

void Painter::ClearCircle(double cx, double cy, double r)
{
    cairo_save(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    cairo_new_path(cr_);
    cairo_arc(cr_, cx, cy, r, 0, 2 * 3.14159265358979);
    cairo_fill(cr_);
    cairo_restore(cr_);
}

// Only builds the path; the caller fills or strokes it. With no current point, the first
// cairo_line_to acts as a move, so the list needs no special first case.
void Painter::Polygon(std::initializer_list<std::pair<double, double>> points)
{
    cairo_new_path(cr_);
    for (const auto& [x, y] : points)
        cairo_line_to(cr_, x, y);
    // Without closing, a stroke would lack the last edge and its joined corner.
    cairo_close_path(cr_);
}

void Painter::FillPolygon(std::initializer_list<std::pair<double, double>> points, Color color)
{
    SetColor(color);
    Polygon(points);
    cairo_fill(cr_);
}

void Painter::StrokePolygon(std::initializer_list<std::pair<double, double>> points, double width,
                            Color color)
{
    SetColor(color);
    Polygon(points);
    cairo_set_line_width(cr_, width);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
    cairo_stroke(cr_);
}

// Returns ARGB with straight alpha. The coordinates are not checked and must lie inside the
// picture.
uint32_t Painter::Pixel(int x, int y)
{
    // Cairo must finish its drawing before the pixel memory is read directly.
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    uint32_t premultiplied = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
    uint32_t a = premultiplied >> 24;
    // Avoids dividing by zero below; a fully transparent pixel has no colour left to recover.
    if (a == 0)
        return 0;
    auto unpremultiply = [&](int shift) {
        uint32_t c = (premultiplied >> shift) & 0xFF;
        // Adding a / 2 rounds to the nearest value: c = 64 with a = 128 gives (16320 + 64) / 128 =
        // 128.
        return ((c * 255 + a / 2) / a) << shift;
    };
    return (a << 24) | unpremultiply(16) | unpremultiply(8) | unpremultiply(0);
}

}  // namespace art
