/*
 * Turns a finished 2D batch into GL draw calls and keeps a GL texture for each picture drawn.
 * Create builds the shader program and records the vertex layout in a vertex array that later
 * draws merely bind. Draw uploads the batch's vertices and indices, then walks its commands in
 * order, setting the scissor and binding two textures before each indexed draw. Those textures
 * come from a map keyed by picture id, which TextureFor fills and refreshes on demand. The GL
 * context must be current for all of this, the destructor included.
 */
#include "platform/render/Gl2DRenderer.h"

#include "platform/core/Log.h"
#include "platform/render/GlFunctions.h"

#include <cmath>
#include <cstddef>

namespace dv {

namespace {

// Positions arrive in batch units and become clip space through uView = (x, y, width, height)
// of the visible rectangle.
constexpr const char* kVertexBody = R"(
precision highp float;
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aOutline;
layout(location = 4) in float aMode;
uniform vec4 uView;
out vec2 vUv;
out vec4 vColor;
out vec4 vOutline;
out float vMode;
void main() {
    vUv = aUv;
    vColor = aColor;
    vOutline = aOutline;
    vMode = aMode;
    vec2 ndc = (aPosition - uView.xy) / uView.zw * 2.0 - 1.0;
    gl_Position = vec4(ndc, 0.0, 1.0);
}
)";

// Sprites: picture × tint. Text: the fill (red coverage) over the outline (green coverage) of
// the glyph page, composited here so that one quad draws both. Both pictures are bound, so one
// draw call can hold sprites and text; both are sampled (outside any branch, where ES leaves
// sampling undefined) and the vertex's mode picks.
constexpr const char* kFragmentBody = R"(
precision mediump float;
in vec2 vUv;
in vec4 vColor;
in vec4 vOutline;
in float vMode;
uniform sampler2D uTexture;
uniform sampler2D uGlyphs;
layout(location = 0) out vec4 fragColor;
void main() {
    vec4 picture = texture(uTexture, vUv);
    vec4 page = texture(uGlyphs, vUv);
    vec4 texel = vMode < 0.5 ? picture : page;
    if (vMode < 0.5) {
        fragColor = texel * vColor;
        return;
    }
    float fillAlpha = vColor.a * texel.r;
    float outlineAlpha = vOutline.a * texel.g * (1.0 - fillAlpha);
    float alpha = fillAlpha + outlineAlpha;
    vec3 rgb = alpha > 0.0 ? (vColor.rgb * fillAlpha + vOutline.rgb * outlineAlpha) / alpha : vColor.rgb;
    fragColor = vec4(rgb, alpha);
}
)";

// Returns 0 on failure, with the driver's message in `error` (cut to fit the 2048-byte buffer) and
// the shader object already deleted. On success `error` is left alone and the caller owns the
// shader.
GLuint Compile(GLenum stage, const std::string& source, std::string& error) {
    const GlFunctions& gl = Gl();
    GLuint shader = gl.CreateShader(stage);
    const char* text = source.c_str();
    gl.ShaderSource(shader, 1, &text, nullptr);
    gl.CompileShader(shader);
    GLint ok = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[2048] = {};
        gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = log;
        gl.DeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

const char* Gl2DRenderer::VertexShaderBody() {
    return kVertexBody;
}
const char* Gl2DRenderer::FragmentShaderBody() {
    return kFragmentBody;
}

// Each failure path frees what was made before it: the shaders by hand, and after a link error the
// program through the renderer's destructor. That destructor then also deletes buffer and vertex
// array names that are still 0, which GL ignores.
std::unique_ptr<Gl2DRenderer> Gl2DRenderer::Create() {
    if (!GlLoaded()) {
        Log::Error("2D renderer: the GL functions are not loaded");
        return nullptr;
    }
    const GlFunctions& gl = Gl();
    const std::string header = gl.isEs ? "#version 300 es\n" : "#version 330 core\n";
    std::string error;
    GLuint vertex = Compile(GL_VERTEX_SHADER, header + kVertexBody, error);
    if (vertex == 0) {
        Log::Error("2D renderer: vertex shader: " + error);
        return nullptr;
    }
    GLuint fragment = Compile(GL_FRAGMENT_SHADER, header + kFragmentBody, error);
    if (fragment == 0) {
        gl.DeleteShader(vertex);
        Log::Error("2D renderer: fragment shader: " + error);
        return nullptr;
    }
    std::unique_ptr<Gl2DRenderer> renderer(new Gl2DRenderer());
    renderer->m_program = gl.CreateProgram();
    gl.AttachShader(renderer->m_program, vertex);
    gl.AttachShader(renderer->m_program, fragment);
    gl.LinkProgram(renderer->m_program);
    gl.DeleteShader(vertex);
    gl.DeleteShader(fragment);
    GLint linked = GL_FALSE;
    gl.GetProgramiv(renderer->m_program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        char log[2048] = {};
        gl.GetProgramInfoLog(renderer->m_program, sizeof log, nullptr, log);
        Log::Error(std::string("2D renderer: program: ") + log);
        return nullptr;
    }
    renderer->m_viewLocation = gl.GetUniformLocation(renderer->m_program, "uView");
    renderer->m_textureLocation = gl.GetUniformLocation(renderer->m_program, "uTexture");
    renderer->m_glyphsLocation = gl.GetUniformLocation(renderer->m_program, "uGlyphs");

    gl.GenVertexArrays(1, &renderer->m_vertexArray);
    gl.GenBuffers(1, &renderer->m_vertexBuffer);
    gl.GenBuffers(1, &renderer->m_indexBuffer);
    // The vertex array remembers the element buffer binding and, for each attribute, the buffer
    // bound to GL_ARRAY_BUFFER when its pointer was set. Hence both buffers are bound after it and
    // before the pointers.
    gl.BindVertexArray(renderer->m_vertexArray);
    gl.BindBuffer(GL_ARRAY_BUFFER, renderer->m_vertexBuffer);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, renderer->m_indexBuffer);
    constexpr auto stride = static_cast<GLsizei>(sizeof(Vertex2D));
    auto offset = [](size_t bytes) { return reinterpret_cast<const void*>(bytes); };
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, offset(offsetof(Vertex2D, x)));
    gl.EnableVertexAttribArray(1);
    gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, offset(offsetof(Vertex2D, u)));
    gl.EnableVertexAttribArray(2);
    gl.VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, offset(offsetof(Vertex2D, color)));
    gl.EnableVertexAttribArray(3);
    gl.VertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, offset(offsetof(Vertex2D, outline)));
    gl.EnableVertexAttribArray(4);
    gl.VertexAttribPointer(4, 1, GL_FLOAT, GL_FALSE, stride, offset(offsetof(Vertex2D, mode)));
    gl.BindVertexArray(0);
    return renderer;
}

Gl2DRenderer::~Gl2DRenderer() {
    if (!GlLoaded()) {
        return;
    }
    const GlFunctions& gl = Gl();
    for (auto& [id, texture] : m_textures) {
        gl.DeleteTextures(1, &texture.name);
    }
    gl.DeleteBuffers(1, &m_vertexBuffer);
    gl.DeleteBuffers(1, &m_indexBuffer);
    gl.DeleteVertexArrays(1, &m_vertexArray);
    gl.DeleteProgram(m_program);
}

// Leaves the picture's texture bound to whichever unit is active, so callers choose the unit
// first. The map lookup creates an entry for an unseen picture, whose name of 0 marks it as
// needing a texture.
uint32_t Gl2DRenderer::TextureFor(const Image& image) {
    const GlFunctions& gl = Gl();
    Texture& texture = m_textures[image.Id()];
    const bool fresh = texture.name == 0;
    if (fresh) {
        gl.GenTextures(1, &texture.name);
    }
    gl.BindTexture(GL_TEXTURE_2D, texture.name);
    // `fresh` is tested besides the version because a new entry starts at version 0, which a
    // picture's own version might equal.
    if (fresh || texture.version != image.Version()) {
        const bool rg = image.Format() == PixelFormat::RG8;
        // GL assumes each row starts at a multiple of this many bytes. An RG8 row 3 pixels wide
        // takes 6 bytes; with alignment 4 GL would step 8 and skew the picture.
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, rg ? 2 : 4);
        if (fresh || texture.width != image.Width() || texture.height != image.Height()) {
            gl.TexImage2D(GL_TEXTURE_2D, 0, rg ? GL_RG8 : GL_RGBA8, image.Width(), image.Height(), 0,
                          rg ? GL_RG : GL_RGBA, GL_UNSIGNED_BYTE, image.Data());
            // The default minifying filter reads mipmaps, and only level 0 is uploaded, so without
            // this the texture would be incomplete and could not be sampled properly.
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        } else {
            gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.Width(), image.Height(), rg ? GL_RG : GL_RGBA,
                             GL_UNSIGNED_BYTE, image.Data());
        }
        texture.version = image.Version();
        texture.width = image.Width();
        texture.height = image.Height();
    }
    return texture.name;
}

void Gl2DRenderer::ReleaseTexture(const Image& image) {
    auto it = m_textures.find(image.Id());
    if (it == m_textures.end()) {
        return;
    }
    Gl().DeleteTextures(1, &it->second.name);
    m_textures.erase(it);
}

void Gl2DRenderer::Draw(const Batch2D& batch, const Rect2D& view, int viewportWidth, int viewportHeight) {
    if (batch.Commands().empty() || viewportWidth <= 0 || viewportHeight <= 0 || view.width == 0.0f ||
        view.height == 0.0f) {
        return;
    }
    const GlFunctions& gl = Gl();
    gl.Viewport(0, 0, viewportWidth, viewportHeight);
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_CULL_FACE);
    gl.Enable(GL_BLEND);
    gl.BlendEquation(GL_FUNC_ADD);
    // Colours blend with straight alpha, while the alpha channel takes the source in full: alpha
    // 0.5 over an empty target stores 0.5, where GL_SRC_ALPHA would store 0.25.
    gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    gl.UseProgram(m_program);
    gl.Uniform4f(m_viewLocation, view.x, view.y, view.width, view.height);
    gl.Uniform1i(m_textureLocation, 0);
    gl.Uniform1i(m_glyphsLocation, 1);

    gl.BindVertexArray(m_vertexArray);
    gl.BindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    // BufferData replaces the storage under the same buffer name, so the attribute pointers
    // recorded in Create still hold, and the driver need not wait for draws that still read the
    // old data.
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.Vertices().size() * sizeof(Vertex2D)),
                  batch.Vertices().data(), GL_STREAM_DRAW);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.Indices().size() * sizeof(uint32_t)),
                  batch.Indices().data(), GL_STREAM_DRAW);

    const float pixelsPerUnitX = static_cast<float>(viewportWidth) / view.width;
    const float pixelsPerUnitY = static_cast<float>(viewportHeight) / view.height;
    bool scissor = false;
    for (const BatchCommand& command : batch.Commands()) {
        if (command.texture == nullptr || command.indexCount == 0) {
            continue;
        }
        // The clip rectangle goes from batch units to whole pixels, rounded outwards so that
        // partly covered edge pixels stay. With a view from x = -360, 720 wide, on a 1080-pixel
        // viewport the scale is 1.5: a clip from -100.5 to 50 gives 389.25 and 615, so the scissor
        // starts at 389 and is 226 wide.
        if (command.clipped) {
            const auto x0 = static_cast<GLint>(std::floor((command.clip.x - view.x) * pixelsPerUnitX));
            const auto y0 = static_cast<GLint>(std::floor((command.clip.y - view.y) * pixelsPerUnitY));
            const auto x1 = static_cast<GLint>(std::ceil((command.clip.Right() - view.x) * pixelsPerUnitX));
            const auto y1 = static_cast<GLint>(std::ceil((command.clip.Top() - view.y) * pixelsPerUnitY));
            if (!scissor) {
                gl.Enable(GL_SCISSOR_TEST);
                scissor = true;
            }
            // An inverted clip rectangle would give a negative size, which GL rejects with an
            // error, leaving the previous scissor in force; size 0 draws nothing instead.
            gl.Scissor(x0, y0, x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0);
        } else if (scissor) {
            gl.Disable(GL_SCISSOR_TEST);
            scissor = false;
        }
        // A command without a glyph page binds its own picture to unit 1 as well, so that the
        // shader's second sampler has a texture to read.
        gl.ActiveTexture(GL_TEXTURE1);
        TextureFor(command.glyphs != nullptr ? *command.glyphs : *command.texture);
        gl.ActiveTexture(GL_TEXTURE0);
        TextureFor(*command.texture);
        gl.DrawElements(
            GL_TRIANGLES, static_cast<GLsizei>(command.indexCount), GL_UNSIGNED_INT,
            reinterpret_cast<const void*>(static_cast<size_t>(command.firstIndex) * sizeof(uint32_t)));
    }
    // The last drawn command may have been clipped, and a scissor left on would also cut later
    // clears and blits.
    if (scissor) {
        gl.Disable(GL_SCISSOR_TEST);
    }
    gl.BindVertexArray(0);
}

} // namespace dv
