/*
 * Shows a picture given by code or loaded from the `texture` path. Sizing and drawing both go
 * through CurrentImage, so they agree on which picture counts, and both do nothing without one.
 */
#include "platform/ui/UITexture.h"

#include "platform/ui/UISystem.h"

#include <algorithm>
#include <cmath>

namespace dv {

void UITexture::SetImage(Image image) {
    SetImage(std::make_shared<const Image>(std::move(image)));
}

void UITexture::SetImage(std::shared_ptr<const Image> image) {
    m_image = std::move(image);
}

const Image* UITexture::CurrentImage() {
    if (m_image) {
        // A given picture that is empty hides the resource as well; only a null pointer passed to
        // SetImage brings the resource back.
        return m_image->Empty() ? nullptr : m_image.get();
    }
    return m_resourceImage.Get(texture, LoadImage); // logs when missing
}

void UITexture::MakePixelPerfect() {
    const Image* image = CurrentImage();
    if (image == nullptr) {
        return;
    }
    // A negative uvRect size counts by its magnitude: 256 pixels at a width of -0.5 give 128.
    SetDimensions(std::round(static_cast<float>(image->Width()) * std::fabs(uvRect.width)),
                  std::round(static_cast<float>(image->Height()) * std::fabs(uvRect.height)));
}

void UITexture::Fill(Batch2D& batch, const Transform2D& toBatch, float alpha, float order) {
    const Image* image = CurrentImage();
    if (image == nullptr) {
        return;
    }
    const Rect2D r = LocalRect();
    if (r.width <= 0.0f || r.height <= 0.0f) {
        return;
    }
    if (m_image) {
        // Code may swap the picture before the batch is drawn; the batch only holds a pointer.
        if (UISystem* system = UISystem::TryGet()) {
            system->KeepAlive(m_image);
        }
    }
    batch.DrawImage(*image, toBatch, r, Tinted(alpha), order, uvRect);
}

} // namespace dv
