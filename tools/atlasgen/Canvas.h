// A small vector painter for the UI atlas: shapes are signed distance functions (negative
// inside, in pixels), drawn anti-aliased with an optional thick outline, composited
// premultiplied over a canvas of float pixels. y grows downwards, as in the picture.
#pragma once

#include "platform/render/Font.h"
#include "platform/render/Image.h"

#include <functional>
#include <string_view>
#include <vector>

namespace atlasgen {

struct Vec {
    float x = 0.0f;
    float y = 0.0f;
};

struct Rgba {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};

// "#RRGGBB" style colours, with an optional alpha.
Rgba Hex(unsigned rgb, float alpha = 1.0f);
Rgba Mix(Rgba a, Rgba b, float t);
Rgba Shade(Rgba c, float factor); // factor < 1 darkens, > 1 lightens towards white
Rgba WithAlpha(Rgba c, float alpha);
Rgba Hsv(float hueDegrees, float saturation, float value);

using Shape = std::function<float(Vec)>;
using Paint = std::function<Rgba(Vec)>;

// Shapes.
Shape Circle(Vec centre, float radius);
Shape Ellipse(Vec centre, float rx, float ry);
Shape RoundRect(float x0, float y0, float x1, float y1, float radius);
Shape Capsule(Vec a, Vec b, float radius);
Shape Polygon(std::vector<Vec> points);
Shape Union(Shape a, Shape b);
Shape Subtract(Shape a, Shape b);
Shape Intersect(Shape a, Shape b);
Shape Offset(Shape a, Vec by);
Shape Ring(Shape a, float halfWidth); // a band of the given half width along the edge

// Paints.
Paint Solid(Rgba c);
Paint VerticalGradient(float y0, Rgba top, float y1, Rgba bottom);
Paint RadialGradient(Vec centre, float radius, Rgba inner, Rgba outer);

class Canvas {
public:
    Canvas(int width, int height);
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // Fills a shape; with outline > 0, a band of that width in outlineColor goes round it first.
    void Fill(const Shape& shape, const Paint& paint, float outline = 0.0f, Rgba outlineColor = {});
    void Fill(const Shape& shape, Rgba color, float outline = 0.0f, Rgba outlineColor = {}) {
        Fill(shape, Solid(color), outline, outlineColor);
    }
    // A soft, offset copy of the shape in translucent ink under what follows.
    void DropShadow(const Shape& shape, Vec offset, float softness, Rgba color);
    // Text centred on `centre` (y down), drawn with the font's own outline pass.
    void Text(dv::Font& font, std::string_view utf8, Vec centre, int pixelSize, Rgba color, int outline = 0,
              Rgba outlineColor = {});
    // Paste another picture scaled to fit the canvas (aspect kept, centred).
    void PasteFitted(const dv::Image& picture);

    dv::Image ToImage() const; // RGBA8, not premultiplied

private:
    void Blend(int x, int y, Rgba c, float coverage);

    int m_width;
    int m_height;
    std::vector<Rgba> m_pixels; // premultiplied
};

} // namespace atlasgen
