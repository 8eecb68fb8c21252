// The portrait studio: the game's own world renderer on an offscreen EGL context, one camera
// and one light that never move, and a model at the origin in its idle pose.
//
//     auto studio = PortraitStudio::Open(&why);
//     std::optional<dv::Image> shot = studio->Shoot("Model/TT_zombie_C_07", &why);
//
// Every model is shot from the same place, so the portraits line up in the costume list: a
// three-quarter view from the character's left front, aimed between the chin and the shoulders.
// The picture has a transparent background (PortraitImage.h) and an ink outline like every
// other sprite in the atlas.
#pragma once

#include "platform/core/Engine.h"
#include "platform/render/EglOffscreen.h"
#include "platform/render/GlWorldRenderer.h"
#include "platform/render/Image.h"

#include <memory>
#include <optional>
#include <string>

namespace dv {
class Camera;
}

namespace portraits {

class PortraitStudio {
public:
    // Side of the written picture, pixels. The atlas scales it to its 160×160 icons.
    static constexpr int kOutputSize = 320;
    // The world is drawn at twice that and halved, on top of the renderer's multisampling.
    static constexpr int kRenderSize = 2 * kOutputSize;
    // Seconds into the 1.2 s idle clip at which every model is posed.
    static constexpr float kPoseSeconds = 0.3f;

    // nullptr and `why` when there is no offscreen GL or the renderer does not build.
    static std::unique_ptr<PortraitStudio> Open(std::string* why);
    ~PortraitStudio();
    PortraitStudio(const PortraitStudio&) = delete;
    PortraitStudio& operator=(const PortraitStudio&) = delete;

    // The model template at `modelPath` ("Model/TT_zombie_M_01"), posed and shot, kOutputSize
    // square. Nothing and `why` when the template is missing or not a model.
    std::optional<dv::Image> Shoot(const std::string& modelPath, std::string* why);

private:
    PortraitStudio() = default;
    dv::Image RenderOver(float grey);

    std::unique_ptr<dv::EglOffscreen> m_gl;
    std::unique_ptr<dv::Engine> m_engine;
    std::unique_ptr<dv::GlWorldRenderer> m_renderer;
    dv::Camera* m_camera = nullptr;
    unsigned m_framebuffer = 0;
};

} // namespace portraits
