// A square or rectangular ARGB canvas drawn with Cairo in pixel coordinates, with the few
// shapes the program's pictures are made of: filled and outlined rectangles on whole
// pixels (so edges stay sharp at 16 by 16), circles, polygons and vertical gradients.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace art {

// A colour as 0xRRGGBB with an alpha of 0 to 255.
struct Color {
    uint32_t rgb;
    uint8_t alpha = 255;
};

class Painter {
public:
    Painter(int width, int height);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    cairo_t* Context() { return cr_; }
    cairo_surface_t* Surface() { return surface_; }

    // The pixels x..x+w-1, y..y+h-1.
    void FillRect(int x, int y, int w, int h, Color color);
    // A vertical gradient over those pixels, top colour to bottom colour.
    void GradientRect(int x, int y, int w, int h, Color top, Color bottom);
    // A one-pixel line just inside those pixels.
    void FrameRect(int x, int y, int w, int h, Color color);
    // Clears the pixels to transparent.
    void ClearRect(int x, int y, int w, int h);

    void FillCircle(double cx, double cy, double r, Color color);
    void StrokeCircle(double cx, double cy, double r, double width, Color color);
    void ClearCircle(double cx, double cy, double r);
    void FillPolygon(std::initializer_list<std::pair<double, double>> points, Color color);
    void StrokePolygon(std::initializer_list<std::pair<double, double>> points, double width,
                       Color color);

    // Pixel (x, y) as straight (not premultiplied) 0xAARRGGBB.
    uint32_t Pixel(int x, int y);

private:
    void SetColor(Color color);
    void Polygon(std::initializer_list<std::pair<double, double>> points);

    int width_, height_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

}  // namespace art
