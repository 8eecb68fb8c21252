/*
 * Turns functions of a point into pixels. The shape functions return closures that give a
 * distance, combinators wrap other closures, and Fill and DropShadow evaluate the result at the
 * centre of each pixel and turn distance into coverage. All drawing, text and pasted pictures
 * included, ends in Blend, which lays a colour over what is already there, so the order of calls
 * is the order of layers and a shadow has to come before the shape that casts it. Pixels stay
 * premultiplied floats until ToImage divides the alpha out again.
 */
#include "tools/atlasgen/Canvas.h"

#include "platform/core/Mathf.h"
#include "platform/render/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace atlasgen {

namespace {

float Length(Vec v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}
using dv::Mathf::Clamp01;

} // namespace

// Only the low 24 bits count: 0xFF8000 gives red 1, green 128/255 and blue 0, and a top byte is
// ignored.
Rgba Hex(unsigned rgb, float alpha) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, alpha};
}

// t is not clamped here, so a value outside 0 to 1 runs past the end colours; the gradients clamp
// it before they call.
Rgba Mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Rgba Shade(Rgba c, float factor) {
    if (factor <= 1.0f) {
        return {c.r * factor, c.g * factor, c.b * factor, c.a};
    }
    // The part of the factor above 1 is the share of white: 1.25 takes a channel from 0.4 to 0.55,
    // and 2 or more gives plain white. The white carries the colour's own alpha, so alpha is
    // unchanged.
    return Mix(c, {1.0f, 1.0f, 1.0f, c.a}, std::min(factor - 1.0f, 1.0f));
}

Rgba WithAlpha(Rgba c, float alpha) {
    return {c.r, c.g, c.b, alpha};
}

Rgba Hsv(float hueDegrees, float saturation, float value) {
    // fmod keeps the sign of its input, so 360 is added and the remainder taken again to bring any
    // hue into 0 to 360. A hue of -30 becomes 330 and h 5.5, which lands in the default case with
    // x at half of c.
    const float h = std::fmod(std::fmod(hueDegrees, 360.0f) + 360.0f, 360.0f) / 60.0f;
    const float c = value * saturation;
    const float x = c * (1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f));
    // Adding m to all three channels lifts the strongest one to exactly value and the weakest to
    // value - c.
    const float m = value - c;
    Rgba out;
    switch (static_cast<int>(h)) {
    case 0:
        out = {c, x, 0};
        break;
    case 1:
        out = {x, c, 0};
        break;
    case 2:
        out = {0, c, x};
        break;
    case 3:
        out = {0, x, c};
        break;
    case 4:
        out = {x, 0, c};
        break;
    default:
        out = {c, 0, x};
        break;
    }
    return {out.r + m, out.g + m, out.b + m, 1.0f};
}

Shape Circle(Vec centre, float radius) {
    return [=](Vec p) { return Length({p.x - centre.x, p.y - centre.y}) - radius; };
}

Shape Ellipse(Vec centre, float rx, float ry) {
    // Not an exact distance, but close enough near the edge for anti-aliasing and outlines.
    return [=](Vec p) {
        // Scaling space to a unit circle makes the distance exact only along the shorter axis.
        // With radii 20 and 10, the point 2 pixels beyond the long end reads (1.1 - 1) * 10 = 1,
        // so an outline comes out twice as wide there.
        const Vec q{(p.x - centre.x) / rx, (p.y - centre.y) / ry};
        const float k = Length(q);
        return (k - 1.0f) * std::min(rx, ry);
    };
}

Shape RoundRect(float x0, float y0, float x1, float y1, float radius) {
    const Vec centre{(x0 + x1) * 0.5f, (y0 + y1) * 0.5f};
    const Vec half{(x1 - x0) * 0.5f, (y1 - y0) * 0.5f};
    // A radius larger than half a side is cut down: a 40x10 box with radius 20 gets 5, which makes
    // its short ends half circles.
    radius = std::min({radius, half.x, half.y});
    return [=](Vec p) {
        // fabs folds the four corners into one, and q is measured from the centre of that corner's
        // arc. For a half size of 20x10 and radius 4, the middle of the right edge gives q = (4,
        // -6) and distance 4 - 4 = 0, while the centre gives q = (-16, -6) and -6 - 4 = -10.
        const Vec q{std::fabs(p.x - centre.x) - half.x + radius, std::fabs(p.y - centre.y) - half.y + radius};
        return Length({std::max(q.x, 0.0f), std::max(q.y, 0.0f)}) + std::min(std::max(q.x, q.y), 0.0f) -
               radius;
    };
}

Shape Capsule(Vec a, Vec b, float radius) {
    return [=](Vec p) {
        const Vec pa{p.x - a.x, p.y - a.y};
        const Vec ba{b.x - a.x, b.y - a.y};
        const float lengthSq = ba.x * ba.x + ba.y * ba.y;
        // h is how far along the segment the nearest point lies, and clamping it rounds the ends.
        // When a and b coincide it stays 0, which avoids dividing by zero and leaves a circle.
        const float h = lengthSq > 0.0f ? Clamp01((pa.x * ba.x + pa.y * ba.y) / lengthSq) : 0.0f;
        return Length({pa.x - ba.x * h, pa.y - ba.y * h}) - radius;
    };
}

Shape Polygon(std::vector<Vec> v) {
    return [v = std::move(v)](Vec p) {
        float d = 1e30f;
        float s = 1.0f;
        const size_t n = v.size();
        // j trails i and starts at the last point, so the closing edge is covered without
        // repeating the first point.
        for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
            const Vec e{v[j].x - v[i].x, v[j].y - v[i].y};
            const Vec w{p.x - v[i].x, p.y - v[i].y};
            // Neighbouring points must differ, since the edge's squared length is the divisor.
            const float h = Clamp01((w.x * e.x + w.y * e.y) / (e.x * e.x + e.y * e.y));
            const Vec b{w.x - e.x * h, w.y - e.y * h};
            d = std::min(d, b.x * b.x + b.y * b.y);
            const bool c1 = p.y >= v[i].y;
            const bool c2 = p.y < v[j].y;
            const bool c3 = e.x * w.y > e.y * w.x;
            // Flips the sign for each edge that a ray from p towards +x crosses, so an odd count
            // means inside. Both edge directions are handled, so the winding does not matter, and
            // the pairing of >= with < counts a shared corner once. In a 10x10 square, the centre
            // crosses only the right edge and gets -5; a point 5 to the left crosses two and gets
            // +5.
            if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) {
                s = -s;
            }
        }
        return s * std::sqrt(d);
    };
}

Shape Union(Shape a, Shape b) {
    return [=](Vec p) { return std::min(a(p), b(p)); };
}
Shape Subtract(Shape a, Shape b) {
    // Negating b swaps its inside and outside, so the maximum is negative only within a and
    // outside b. Where the two edges meet at a corner the maximum can fall short of the true
    // distance, and an outline stays pointed there instead of rounding.
    return [=](Vec p) { return std::max(a(p), -b(p)); };
}
Shape Intersect(Shape a, Shape b) {
    return [=](Vec p) { return std::max(a(p), b(p)); };
}
Shape Offset(Shape a, Vec by) {
    // The point is moved back so that the shape appears moved forward: with by = (3, 0), the pixel
    // at x = 13 asks a about x = 10.
    return [=](Vec p) { return a({p.x - by.x, p.y - by.y}); };
}
Shape Ring(Shape a, float halfWidth) {
    return [=](Vec p) { return std::fabs(a(p)) - halfWidth; };
}

Paint Solid(Rgba c) {
    return [=](Vec) { return c; };
}

Paint VerticalGradient(float y0, Rgba top, float y1, Rgba bottom) {
    // Above y0 and below y1 the end colours continue unchanged; y0 and y1 must differ.
    return [=](Vec p) { return Mix(top, bottom, Clamp01((p.y - y0) / (y1 - y0))); };
}

Paint RadialGradient(Vec centre, float radius, Rgba inner, Rgba outer) {
    return [=](Vec p) {
        return Mix(inner, outer, Clamp01(Length({p.x - centre.x, p.y - centre.y}) / radius));
    };
}

// The pixels are cleared explicitly because a default Rgba has alpha 1, which would start the
// canvas as opaque black.
Canvas::Canvas(int width, int height)
    : m_width(width), m_height(height), m_pixels(static_cast<size_t>(width) * height, Rgba{0, 0, 0, 0}) {}

// Takes a colour that is not premultiplied and multiplies it here. Callers may pass positions off
// the canvas and coverage outside 0 to 1. Half-transparent white on a clear pixel stores 0.5 in
// every channel, and a second coat gives 0.5 + 0.5 * 0.5 = 0.75.
void Canvas::Blend(int x, int y, Rgba c, float coverage) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || coverage <= 0.0f) {
        return;
    }
    const float a = c.a * Clamp01(coverage);
    Rgba& d = m_pixels[static_cast<size_t>(y) * m_width + x];
    d.r = c.r * a + d.r * (1.0f - a);
    d.g = c.g * a + d.g * (1.0f - a);
    d.b = c.b * a + d.b * (1.0f - a);
    d.a = a + d.a * (1.0f - a);
}

void Canvas::Fill(const Shape& shape, const Paint& paint, float outline, Rgba outlineColor) {
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            const Vec p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            const float d = shape(p);
            if (outline > 0.0f) {
                // The outline also covers the inside of the shape, so no gap shows along the edge
                // where the fill fades out, but a translucent paint lets the outline colour
                // through.
                Blend(x, y, outlineColor, 0.5f - (d - outline));
            }
            // Coverage falls from 1 to 0 over one pixel: full at d = -0.5, half on the edge, none
            // from d = 0.5.
            Blend(x, y, paint(p), 0.5f - d);
        }
    }
}

void Canvas::DropShadow(const Shape& shape, Vec offset, float softness, Rgba color) {
    const Shape moved = Offset(shape, offset);
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            const float d = moved({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
            // The fade is softness pixels wide and centred on the edge: with 8 it runs from d = -4
            // to d = 4. The minimum of 1 rules out division by zero and matches the edge of Fill.
            Blend(x, y, color, 0.5f - d / std::max(softness, 1.0f));
        }
    }
}

void Canvas::Text(dv::Font& font, std::string_view utf8, Vec centre, int pixelSize, Rgba color, int outline,
                  Rgba outlineColor) {
    dv::TextLayout layout;
    dv::TextStyle style;
    style.pixelSize = pixelSize;
    style.outline = outline;
    style.align = dv::TextAlign::Center;
    style.verticalAlign = dv::TextVerticalAlign::Middle;
    layout.Build(font, utf8, style);
    // Digits sit visually lower than the line box's middle; centre on the cap height instead.
    const dv::FontMetrics metrics = font.Metrics(pixelSize);
    const float lift = (metrics.ascender + metrics.descender) * 0.5f - metrics.ascender * 0.36f;
    for (const dv::PlacedGlyph& placed : layout.Glyphs()) {
        const dv::Glyph& g = placed.glyph;
        // A negative page cannot index Pages(), so such a glyph is passed over.
        if (g.page < 0) {
            continue;
        }
        const dv::Image& page = *font.Pages()[static_cast<size_t>(g.page)];
        // Origins are rounded to whole pixels so that each glyph texel falls on one canvas pixel
        // and needs no resampling.
        const int originX =
            static_cast<int>(std::lround(centre.x + placed.penX + static_cast<float>(g.left)));
        const int originY =
            static_cast<int>(std::lround(centre.y - lift - placed.baseline - static_cast<float>(g.top)));
        for (int j = 0; j < g.height; ++j) {
            for (int i = 0; i < g.width; ++i) {
                const uint8_t* texel = page.At(g.x + i, g.y + j);
                // The page's second channel holds the outline's coverage and the first the face's;
                // the outline goes down first so that the face lies over it.
                if (outline > 0) {
                    Blend(originX + i, originY + j, outlineColor, static_cast<float>(texel[1]) / 255.0f);
                }
                Blend(originX + i, originY + j, color, static_cast<float>(texel[0]) / 255.0f);
            }
        }
    }
}

void Canvas::PasteFitted(const dv::Image& picture) {
    if (picture.Empty()) {
        return;
    }
    // The smaller ratio makes both sides fit: a 400x200 picture on a 100x100 canvas is scaled by
    // 0.25 to 100x50, with 25 clear rows above and below.
    const float scale = std::min(static_cast<float>(m_width) / static_cast<float>(picture.Width()),
                                 static_cast<float>(m_height) / static_cast<float>(picture.Height()));
    const float drawnWidth = static_cast<float>(picture.Width()) * scale;
    const float drawnHeight = static_cast<float>(picture.Height()) * scale;
    const float left = (static_cast<float>(m_width) - drawnWidth) * 0.5f;
    const float top = (static_cast<float>(m_height) - drawnHeight) * 0.5f;
    // Box filter over the source pixels under each target pixel (pictures are usually larger).
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            // Maps the target pixel back to the source rectangle it covers; at scale 0.25 that is
            // 4x4 source pixels.
            const float sx0 = (static_cast<float>(x) - left) / scale;
            const float sy0 = (static_cast<float>(y) - top) / scale;
            const float sx1 = sx0 + 1.0f / scale;
            const float sy1 = sy0 + 1.0f / scale;
            if (sx1 <= 0.0f || sy1 <= 0.0f || sx0 >= static_cast<float>(picture.Width()) ||
                sy0 >= static_cast<float>(picture.Height())) {
                continue;
            }
            const int ix0 = std::max(0, static_cast<int>(std::floor(sx0)));
            const int iy0 = std::max(0, static_cast<int>(std::floor(sy0)));
            // The box is widened to whole source pixels, and ix0 + 1 keeps at least one in it when
            // the picture is being enlarged.
            const int ix1 = std::min(picture.Width(), std::max(ix0 + 1, static_cast<int>(std::ceil(sx1))));
            const int iy1 = std::min(picture.Height(), std::max(iy0 + 1, static_cast<int>(std::ceil(sy1))));
            Rgba sum{0, 0, 0, 0};
            int count = 0;
            for (int sy = iy0; sy < iy1; ++sy) {
                for (int sx = ix0; sx < ix1; ++sx) {
                    const uint8_t* p = picture.At(sx, sy);
                    const float a = static_cast<float>(p[3]) / 255.0f;
                    // Weighting by alpha keeps the hidden colour of transparent pixels out of the
                    // average.
                    sum.r += static_cast<float>(p[0]) / 255.0f * a;
                    sum.g += static_cast<float>(p[1]) / 255.0f * a;
                    sum.b += static_cast<float>(p[2]) / 255.0f * a;
                    sum.a += a;
                    ++count;
                }
            }
            if (count == 0 || sum.a <= 0.0f) {
                continue;
            }
            // The colour is divided back to full strength and the mean alpha goes in as coverage,
            // because Blend multiplies the two. One opaque red pixel among three clear ones gives
            // pure red at coverage 0.25.
            const Rgba average{sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, 1.0f};
            Blend(x, y, average, sum.a / static_cast<float>(count));
        }
    }
}

dv::Image Canvas::ToImage() const {
    dv::Image image(m_width, m_height, dv::PixelFormat::RGBA8);
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            const Rgba& c = m_pixels[static_cast<size_t>(y) * m_width + x];
            uint8_t* out = image.At(x, y);
            const float a = Clamp01(c.a);
            auto channel = [&](float premultiplied) {
                // A clear pixel becomes black with alpha 0 instead of dividing by zero. A stored
                // 0.25 under alpha 0.5 comes out as 0.5, which rounds to 128.
                const float straight = a > 0.0f ? premultiplied / a : 0.0f;
                return static_cast<uint8_t>(std::lround(Clamp01(straight) * 255.0f));
            };
            out[0] = channel(c.r);
            out[1] = channel(c.g);
            out[2] = channel(c.b);
            out[3] = static_cast<uint8_t>(std::lround(a * 255.0f));
        }
    }
    return image;
}

} // namespace atlasgen
