// Texture widgets: a picture made or downloaded at run time (or a texture resource), stretched
// over the widget's rectangle.
//
//     texture->SetImage(std::move(decodedBanner));
//     texture->MakePixelPerfect();
//
// Template fields (plus UIWidget's width, height, pivot, color, depth; `color` is the tint):
//   texture   texture resource path ("UI/Banner"), default "" (none): loaded on first draw
//             unless an image was given by code
//   uvRect    [x, y, w, h], the part of the picture shown, 0..1, v down the picture
//             (default [0, 0, 1, 1])
#pragma once

#include "platform/ui/UIPathCache.h"
#include "platform/ui/UIWidget.h"

#include "platform/render/Image.h"

#include <memory>
#include <string>

namespace dv {

class UITexture : public UIWidget {
public:
    std::string texture;
    Rect2D uvRect{0.0f, 0.0f, 1.0f, 1.0f};

    // Shows `image` (RGBA8) from now on; an empty image shows nothing.
    void SetImage(Image image);
    void SetImage(std::shared_ptr<const Image> image);
    // The picture shown: the one given by code, else the `texture` resource; nullptr when none.
    const Image* CurrentImage();

    // Resizes the rectangle to the picture's pixel size (times the uvRect share).
    void MakePixelPerfect() override;
    void Fill(Batch2D& batch, const Transform2D& toBatch, float alpha, float order) override;
    void Settle() override { (void)CurrentImage(); }

private:
    std::shared_ptr<const Image> m_image;
    uicache::PathCache<const Image> m_resourceImage;
};

} // namespace dv
