// An offscreen stage for the world renderer's tests: an SDL offscreen window (Mesa through EGL,
// no display needed), the renderer, a test world, and helpers to put a camera and coloured
// boxes in it and look at the picture.
//
// When no GL context can be made at all the tests skip with the reason; on the machines we
// build on (llvmpipe) they run.
#pragma once

#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/render/GlWorldRenderer.h"
#include "platform/render/Image.h"
#include "platform/render/Screenshot.h"
#include "platform/render/SdlWindow.h"
#include "platform/world/Camera.h"
#include "platform/world/Renderer.h"
#include "platform/world/Shader.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace dvtest {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

inline Rgb PixelAt(const dv::Image& image, int x, int yFromBottom) {
    const uint8_t* p = image.At(x, image.Height() - 1 - yFromBottom);
    return {p[0], p[1], p[2]};
}

// The stage at a window of `Width` x `Height` pixels; WorldTestScene below is the small one most
// tests use.
template <int Width, int Height> class WorldStage : public ::testing::Test {
protected:
    static constexpr int kWidth = Width;
    static constexpr int kHeight = Height;

    void SetUp() override {
        m_world = std::make_unique<TestWorld>();
        dv::WindowOptions options;
        options.width = kWidth;
        options.height = kHeight;
        options.offscreen = true;
        m_window = dv::SdlWindow::Open(options);
        if (!m_window) {
            GTEST_SKIP() << "no OpenGL context could be made (SDL offscreen driver through EGL)";
        }
        m_renderer = dv::GlWorldRenderer::Create(m_window->IsGles());
        ASSERT_NE(m_renderer, nullptr) << "the world programs must build";
        dv::Screen::SetSize(kWidth, kHeight);
        // Full resolution and no multisampling blur unless a test asks for a level.
        dv::Application::SetQualityLevel(5);
    }

    void TearDown() override {
        m_renderer.reset();
        m_window.reset();
        m_world.reset();
    }

    // One engine frame, then the picture.
    dv::Image Draw() {
        m_world->Step();
        m_renderer->Render(0, kWidth, kHeight);
        return dv::ReadFramebuffer(kWidth, kHeight);
    }

    dv::Camera* MakeCamera(dv::Vector3 position, dv::Vector3 target,
                           dv::Color background = {0.0f, 0.0f, 1.0f, 1.0f}) {
        dv::GameObject* go = dv::GameObject::Create("Camera");
        go->transform().SetPosition(position);
        go->transform().LookAt(target);
        auto* camera = go->AddComponent<dv::Camera>();
        camera->backgroundColor = background;
        camera->isMainCamera = true;
        return camera;
    }

    template <class R = dv::MeshRenderer>
    R* MakeBox(dv::Vector3 position, dv::Color color, const char* shader = "Duskvale/Lit",
               const char* mesh = "Builtin/Cube", dv::Vector3 scale = dv::Vector3::one) {
        dv::GameObject* go = dv::GameObject::Create("Box");
        go->transform().SetPosition(position);
        go->transform().SetLocalScale(scale);
        auto* renderer = go->AddComponent<R>();
        renderer->mesh = mesh;
        renderer->material()->SetShader(dv::Shader::Find(shader));
        renderer->material()->SetColor(color);
        return renderer;
    }

    std::unique_ptr<TestWorld> m_world;
    std::unique_ptr<dv::SdlWindow> m_window;
    std::unique_ptr<dv::GlWorldRenderer> m_renderer;
};

using WorldTestScene = WorldStage<90, 160>;

} // namespace dvtest
