// Picture work for the costume portraits, all on RGBA8 images (rows top first, not
// premultiplied), in whole-number arithmetic where it decides a byte so every run writes the
// same file.
#pragma once

#include "platform/render/Image.h"

#include <cstdint>

namespace portraits {

// The world renderer always clears to an opaque colour, so transparency is recovered from two
// pictures of the same scene, one over black and one over white: a pixel that lets a share t of
// the background through is t·255 brighter over white. Fully covered pixels keep their colour,
// background pixels become transparent black, edge pixels get their coverage as alpha.
// Both pictures must have the same size.
dv::Image AlphaFromBlackAndWhite(const dv::Image& overBlack, const dv::Image& overWhite);

// Halves the size (odd last rows and columns dropped), averaging each 2×2 block with the colours
// weighted by their alpha, so transparent pixels do not darken the edges.
dv::Image HalveSize(const dv::Image& picture);

// Puts `picture` over a ring of `color` that follows its silhouette, `radius` pixels wide with an
// anti-aliased rim: the atlas draws every sprite with such an ink outline.
dv::Image AddOutline(const dv::Image& picture, int radius, const uint8_t color[3]);

} // namespace portraits
