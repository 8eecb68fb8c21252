// Draws a finished Batch2D with OpenGL 3.3 core or OpenGL ES 3.0: one program, one vertex
// buffer, one texture per picture.
//
// Needs a current context and LoadGlFunctions() done. Pictures are uploaded the first time a
// command uses them and again when their version changes (glyph pages grow as text is drawn);
// RGBA8 pictures become RGBA8 textures and glyph pages RG8 ones, all linear-filtered and clamped
// to the edge. The shader sources carry no #version line: "#version 330 core" or
// "#version 300 es" goes in front depending on the context, and the bodies use nothing beyond
// GLSL ES 3.00.
//
// Draw() sets the state it needs (viewport, blending on, depth test and culling off, scissor for
// clipped commands) and leaves blending on and the scissor test off.
#pragma once

#include "platform/render/Batch2D.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace dv {

class Gl2DRenderer {
public:
    ~Gl2DRenderer();
    Gl2DRenderer(const Gl2DRenderer&) = delete;
    Gl2DRenderer& operator=(const Gl2DRenderer&) = delete;

    // nullptr (logged, with the compiler's message) when the GL functions are not loaded or the
    // program does not build.
    static std::unique_ptr<Gl2DRenderer> Create();

    // `view` is the rectangle of batch units that fills the viewport (the UI layer: x from
    // −w/2 to w/2, y from −640 to 640); the viewport is (0, 0, width, height) pixels of the bound
    // framebuffer.
    void Draw(const Batch2D& batch, const Rect2D& view, int viewportWidth, int viewportHeight);

    // Drops the texture made for a picture (call before the picture is freed, or it stays in
    // video memory until the renderer goes).
    void ReleaseTexture(const Image& image);
    size_t TextureCount() const { return m_textures.size(); }

    static const char* VertexShaderBody();
    static const char* FragmentShaderBody();

private:
    struct Texture {
        uint32_t name = 0;
        uint32_t version = 0;
        int width = 0;
        int height = 0;
    };

    Gl2DRenderer() = default;
    uint32_t TextureFor(const Image& image);

    uint32_t m_program = 0;
    uint32_t m_vertexArray = 0;
    uint32_t m_vertexBuffer = 0;
    uint32_t m_indexBuffer = 0;
    int m_viewLocation = -1;
    int m_textureLocation = -1;
    int m_glyphsLocation = -1;
    std::unordered_map<uint64_t, Texture> m_textures;
};

} // namespace dv
