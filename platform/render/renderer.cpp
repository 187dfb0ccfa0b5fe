/*
 * Sets up OpenGL shader programs and textures, then draws the UI batch and reads finished frames
 * back as pixels. `create` loads the font and runs `setUp`, which hands the 3D resources to
 * `setUpWorld`; a failure on the way destroys the half-built renderer through its destructor. A
 * frame goes through `begin`, then `drawWorld`, then `drawUi`, with `finish` and `readPixels` for
 * callers that need the result. The functions in `gl` are shared with the 3D pass, and GL calls
 * act on whichever context is current.
 */
#include "platform/render/renderer.h"

#include <epoxy/gl.h>

#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/log.h"
#include "platform/render/sprite_file.h"
#include "gl_internal.h"

namespace platform::render {

namespace {
// Maps screen units with y up to clip space: on a 1280 x 720 screen, (0, 0) becomes (-1, -1), the
// bottom left, and (640, 360) becomes (0, 0).
constexpr const char* kUiVertex = R"(#version 330 core
uniform vec2 uScreen;
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
out vec2 vUv;
out vec4 vColor;
void main() {
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
  vUv = vec2(aUv.x, 1.0 - aUv.y);  // pictures are uploaded top row first
  vColor = aColor;
})";
// The font atlas has one channel, so its red value scales only the alpha and the vertex colour
// gives the hue. Sprites multiply all four channels by the tint.
constexpr const char* kUiFragment = R"(#version 330 core
uniform sampler2D uTexture;
uniform int uAlphaOnly;
in vec2 vUv;
in vec4 vColor;
out vec4 outColor;
void main() {
  vec4 t = texture(uTexture, vUv);
  outColor = uAlphaOnly != 0 ? vec4(vColor.rgb, vColor.a * t.r) : vColor * t;
})";
}  // namespace

namespace gl {

// True when the shader or program step went well; else *error holds the driver's log.
template <class GetStatus, class GetLog>
bool succeeded(GLuint object, GLenum status, GetStatus getStatus, GetLog getLog, const char* what, std::string* error) {
  GLint ok = 0;
  getStatus(object, status, &ok);
  if (ok) return true;
  // Zero filled, so the text appended below is terminated even if the driver writes no log. A
  // longer log is cut to fit.
  char log[1024] = {};
  getLog(object, sizeof log, nullptr, log);
  *error = std::string(what) + log;
  return false;
}

// Returns 0 on failure, a name GL does not give to a shader. `error` must not be null, as a
// failure writes through it.
GLuint compile(GLenum kind, const char* source, std::string* error) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  if (succeeded(s, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, "a shader does not compile: ", error)) return s;
  glDeleteShader(s);
  return 0;
}

GLuint program(const char* vertex, const char* fragment, std::string* error) {
  GLuint vs = compile(GL_VERTEX_SHADER, vertex, error);
  if (!vs) return 0;
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // An attached shader is only marked for deletion here; GL frees it when the program goes.
  glDeleteShader(vs);
  glDeleteShader(fs);
  if (succeeded(p, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, "a shader program does not link: ", error))
    return p;
  glDeleteProgram(p);
  return 0;
}

// Leaves the new texture bound on the active unit, and clamps its edges; `textureOf` rebinds it to
// make it repeat.
GLuint texture(int w, int h, GLenum format, const void* pixels, bool mipmaps) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  // Rows are tightly packed. With the default alignment of 4, a one-channel picture 5 wide would
  // be read 8 bytes per row and come out skewed.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, format == GL_RED ? GL_R8 : GL_RGBA8, w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
  return t;
}
}  // namespace gl

std::unique_ptr<Renderer> Renderer::create(std::filesystem::path artDir, std::string* error) {
  auto font = FontAtlas::load(kUiFontPath, error);
  if (!font) return nullptr;
  std::unique_ptr<Renderer> r(new Renderer(std::move(*font)));
  r->artDir_ = std::move(artDir);
  // Returning null here runs the destructor on a partly set up renderer; names still 0 are ignored
  // by the GL delete calls.
  if (!r->setUp(error)) return nullptr;
  return r;
}

bool Renderer::setUp(std::string* error) {
  uiProgram_ = gl::program(kUiVertex, kUiFragment, error);
  if (!uiProgram_ || !setUpWorld(error)) return false;
  uiScreen_ = glGetUniformLocation(uiProgram_, "uScreen");
  uiAlphaOnly_ = glGetUniformLocation(uiProgram_, "uAlphaOnly");

  // Multiplying by white changes nothing, so untextured draws can use the same shader path and
  // show their plain tint.
  const uint8_t white[4] = {255, 255, 255, 255};
  whiteTexture_ = gl::texture(1, 1, GL_RGBA, white, false);
  fontTexture_ = gl::texture(font_.width(), font_.height(), GL_RED, font_.coverage().data(), true);

  glGenVertexArrays(1, &uiVao_);
  glGenBuffers(1, &uiVbo_);
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, u)));
  glEnableVertexAttribArray(2);
  // Normalised bytes: 255 reaches the shader as 1.0 and 51 as 0.2.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, r)));

  glBindVertexArray(0);
  return true;
}

// The context must still be current here. RenderModule declares its window before its renderer, so
// the renderer member is destroyed first.
Renderer::~Renderer() {
  for (auto& [name, s] : sprites_)
    if (s.texture) glDeleteTextures(1, &s.texture);
  tearDownWorld();
  glDeleteTextures(1, &fontTexture_);
  glDeleteTextures(1, &whiteTexture_);
  glDeleteBuffers(1, &uiVbo_);
  glDeleteVertexArrays(1, &uiVao_);
  glDeleteProgram(uiProgram_);
}

// A failed load is stored too, with texture 0, so the file is tried and logged once per name.
// References stay valid as later sprites are added, since map nodes do not move.
const SpriteTexture& Renderer::sprite(std::string_view name) {
  if (auto it = sprites_.find(name); it != sprites_.end()) return it->second;
  SpriteTexture s;
  std::string error;
  if (auto picture = loadSpritePicture(artDir_, name, &error)) {
    s.texture = gl::texture(picture->image.width, picture->image.height, GL_RGBA, picture->image.rgba.data(), true);
    s.size = {picture->image.width, picture->image.height};
    s.border = picture->border;
    s.visible = visibleArea(picture->image.width, picture->image.height, picture->image.rgba);
  } else {
    log::error(error + "; drawn as a plain rectangle");
  }
  return sprites_.emplace(std::string(name), s).first->second;
}

void Renderer::begin(glm::ivec2 fb, const Environment& env) {
  glViewport(0, 0, fb.x, fb.y);
  glClearColor(env.sky.r, env.sky.g, env.sky.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Renderer::drawUi(const UiBatch& batch, glm::vec2 screen) {
  const auto& vertices = batch.vertices();
  if (vertices.empty()) return;
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  // Alpha has its own source factor so that coverage adds up properly: 0.5 drawn over an opaque
  // 1.0 gives 0.5 + 1.0 x 0.5 = 1.0, not 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(uiProgram_);
  glUniform2f(uiScreen_, screen.x, screen.y);
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
  // The buffer only grows, so a warm frame reuses it.
  if (vertices.size() > uiCapacity_) {
    // At least doubles, to keep reallocations rare: with room for 600 vertices, a batch of 700
    // makes room for 1200. The null data only reserves storage; the call below fills it.
    uiCapacity_ = std::max(vertices.size(), uiCapacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiCapacity_ * sizeof(UiVertex)), nullptr, GL_DYNAMIC_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices.size() * sizeof(UiVertex)), vertices.data());
  glActiveTexture(GL_TEXTURE0);
  // Runs are drawn in batch order, since with no depth test the later one covers the earlier.
  for (const UiRun& run : batch.runs()) {
    const bool text = run.texture == fontTexture_;
    glUniform1i(uiAlphaOnly_, text ? 1 : 0);
    glBindTexture(GL_TEXTURE_2D, run.texture ? run.texture : whiteTexture_);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(run.first), static_cast<GLsizei>(run.count));
  }
  glBindVertexArray(0);
}

void Renderer::finish() const { glFinish(); }

std::vector<uint8_t> Renderer::readPixels(glm::ivec2 fb) const {
  std::vector<uint8_t> rows(static_cast<size_t>(fb.x) * fb.y * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, fb.x, fb.y, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  // OpenGL reads from the bottom row up; pictures go top down.
  const size_t stride = static_cast<size_t>(fb.x) * 4;
  // Swaps each row with its mirror and stops halfway; going further would undo the flip. With 3
  // rows, 0 and 2 change places and 1 stays.
  for (int y = 0; y < fb.y / 2; ++y)
    std::swap_ranges(rows.begin() + y * stride, rows.begin() + (y + 1) * stride, rows.begin() + (fb.y - 1 - y) * stride);
  for (size_t i = 3; i < rows.size(); i += 4) rows[i] = 255;  // a screenshot is opaque
  return rows;
}

}  // namespace platform::render
