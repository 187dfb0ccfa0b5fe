/*
 * Draws a frame with OpenGL: the 3D scene into the window's target or one of its own, then the UI
 * on top. The order is begin, the world, drawUi: begin picks and clears the target, and drawUi
 * first has resolveScene bring a separate scene target into the window's. Pictures load on first
 * use by name, either as textures of their own for the world or into one atlas shared with the
 * font's glyphs for the UI. The GL context must be current throughout, the destructor included.
 */
#include "platform/render/renderer.h"

#include <epoxy/gl.h>

#include <algorithm>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/log.h"
#include "platform/render/sprite_file.h"
#include "gl_internal.h"

namespace platform::render {

namespace {
// Positions are pixels with y up from the bottom left corner: on an 800 x 600 screen (400, 300)
// maps to clip (0, 0) and (0, 0) to (-1, -1).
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
// The texture multiplies the vertex colour, so a white texel gives a plain rectangle and a glyph's
// white texel with coverage in alpha gives tinted text.
constexpr const char* kUiFragment = R"(#version 330 core
uniform sampler2D uTexture;
in vec2 vUv;
in vec4 vColor;
out vec4 outColor;
void main() { outColor = vColor * texture(uTexture, vUv); })";
// The anti-aliasing post filter: where the luma across a pixel's four neighbours changes
// sharply (a polygon's edge), the pixel is blended with them, weighted towards the side the
// edge runs along; elsewhere it is copied. Five unfiltered reads (a software rasteriser pays
// for each filtered one many times over) and one full-screen triangle, scaled on the way.
constexpr const char* kEdgeVertex = R"(#version 330 core
out vec2 vUv;
void main() {
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
  vUv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
})";
// The contrast threshold is 0.15 for a brightest luma of 1 and never below 0.05, so dark noise is
// copied unfiltered. At a corner where m, s and w are black and n and e white, across and along
// are both 1, k is about 0.5, c is mid grey and the pixel becomes 0.25. The 1e-4 keeps k defined
// when m lies exactly halfway between its neighbours both ways. Reads are clamped to the frame,
// since texelFetch ignores the wrap mode.
constexpr const char* kEdgeFragment = R"(#version 330 core
uniform sampler2D uFrame;
uniform vec2 uTexel;
in vec2 vUv;
out vec4 outColor;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
  ivec2 at = ivec2(vUv / uTexel);
  ivec2 top = textureSize(uFrame, 0) - 1;
  vec3 m = texelFetch(uFrame, at, 0).rgb;
  vec3 n = texelFetch(uFrame, min(at + ivec2(0, 1), top), 0).rgb;
  vec3 s = texelFetch(uFrame, max(at - ivec2(0, 1), ivec2(0)), 0).rgb;
  vec3 e = texelFetch(uFrame, min(at + ivec2(1, 0), top), 0).rgb;
  vec3 w = texelFetch(uFrame, max(at - ivec2(1, 0), ivec2(0)), 0).rgb;
  float lm = luma(m), ln = luma(n), ls = luma(s), le = luma(e), lw = luma(w);
  float lo = min(lm, min(min(ln, ls), min(le, lw))), hi = max(lm, max(max(ln, ls), max(le, lw)));
  if (hi - lo < max(0.05, hi * 0.15)) {
    outColor = vec4(m, 1.0);
    return;
  }
  // Across a horizontal edge luma changes north to south: blend with east and west, and the
  // other way round; a corner takes some of all four.
  float across = abs(ln + ls - 2.0 * lm), along = abs(le + lw - 2.0 * lm);
  float k = across / (across + along + 1e-4);
  vec3 c = mix(0.5 * (n + s), 0.5 * (e + w), k);
  outColor = vec4(mix(m, c, 0.5), 1.0);
})";
}  // namespace

namespace gl {

// True when the shader or program step went well; else *error holds the driver's log.
template <class GetStatus, class GetLog>
bool succeeded(GLuint object, GLenum status, GetStatus getStatus, GetLog getLog, const char* what, std::string* error) {
  GLint ok = 0;
  getStatus(object, status, &ok);
  if (ok) return true;
  // Zero filled, so a driver that writes no log still leaves a valid empty string; a longer log is
  // cut to fit.
  char log[1024] = {};
  getLog(object, sizeof log, nullptr, log);
  *error = std::string(what) + log;
  return false;
}

// Gives a shader the caller must delete, or 0 with *error set and nothing left behind.
GLuint compile(GLenum kind, const char* source, std::string* error) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  if (succeeded(s, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, "a shader does not compile: ", error)) return s;
  glDeleteShader(s);
  return 0;
}

// Gives a linked program the caller owns, or 0 with the log of the first step that failed; error
// must not be null.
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
  // Deleting an attached shader only marks it; GL frees it together with the program, so
  // glDeleteProgram is enough from here on.
  glDeleteShader(vs);
  glDeleteShader(fs);
  if (succeeded(p, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, "a shader program does not link: ", error))
    return p;
  glDeleteProgram(p);
  return 0;
}

// Leaves the new texture bound to the active unit, and the caller owns it.
GLuint texture(int w, int h, GLenum format, const void* pixels, bool mipmaps) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  // Rows are tightly packed. A one-channel picture 5 pixels wide has 5 bytes a row, and the
  // default alignment of 4 would make GL step 8.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, format == GL_RED ? GL_R8 : GL_RGBA8, w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Without clamping, linear filtering at a border would mix in texels from the opposite side.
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
  // On failure the destructor releases whatever setUp had made by then.
  if (!r->setUp(error)) return nullptr;
  return r;
}

bool Renderer::setUp(std::string* error) {
  uiProgram_ = gl::program(kUiVertex, kUiFragment, error);
  // Skipped when the first program failed, so *error keeps that program's log.
  edgeProgram_ = uiProgram_ ? gl::program(kEdgeVertex, kEdgeFragment, error) : 0;
  if (!edgeProgram_ || !setUpWorld(error)) return false;
  edgeTexel_ = glGetUniformLocation(edgeProgram_, "uTexel");
  glUseProgram(edgeProgram_);
  // The filter samples unit 0, where resolveScene binds the frame. The UI program's uTexture is
  // not set because samplers start at 0 after linking.
  glUniform1i(glGetUniformLocation(edgeProgram_, "uFrame"), 0);
  uiScreen_ = glGetUniformLocation(uiProgram_, "uScreen");

  const uint8_t white[4] = {255, 255, 255, 255};
  whiteTexture_ = gl::texture(1, 1, GL_RGBA, white, false);
  makeUiAtlas();

  glGenVertexArrays(1, &uiVao_);
  glGenBuffers(1, &uiVbo_);
  // The vertex array records the buffer bound at each glVertexAttribPointer call, so uiVbo_ has to
  // be bound first. drawUi may give the buffer new storage later; the name stays the same and the
  // recorded pointers stay valid.
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, u)));
  glEnableVertexAttribArray(2);
  // The colour is four bytes, normalised so that 255 reaches the shader as 1.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, r)));

  glBindVertexArray(0);
  return true;
}

Renderer::~Renderer() {
  for (auto& [name, s] : sprites_)
    if (s.texture) glDeleteTextures(1, &s.texture);
  // Most entries can point at the shared atlas, which is deleted once below; only sprites that did
  // not fit own a texture.
  for (auto& [name, s] : uiSprites_)
    if (s.texture != uiAtlas_) glDeleteTextures(1, &s.texture);
  tearDownWorld();
  glDeleteTextures(1, &uiAtlas_);
  glDeleteTextures(1, &whiteTexture_);
  glDeleteBuffers(1, &uiVbo_);
  glDeleteVertexArrays(1, &uiVao_);
  glDeleteProgram(uiProgram_);
  glDeleteProgram(edgeProgram_);
}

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
  // A failed load is stored as well, so its file is tried and its error logged once per name.
  return sprites_.emplace(std::string(name), s).first->second;
}

// The glyphs go in at the origin, where their texture coordinates point (the atlas is the font
// atlas's size), as white texels whose alpha is their coverage; the sprites go below them.
void Renderer::makeUiAtlas() {
  const int size = FontAtlas::kAtlasSize;
  const std::vector<uint8_t>& coverage = font_.coverage();
  // Colour is white even where alpha ends up 0, so filtering and mipmaps do not darken the glyphs'
  // edges.
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4, 255);
  int usedRows = 0;
  for (size_t i = 0; i < coverage.size(); ++i) {
    rgba[i * 4 + 3] = coverage[i];
    // Ends as the count of rows down to the last covered one: with a size of 512, texel 1030 lies
    // in row 2 and gives 3.
    if (coverage[i]) usedRows = static_cast<int>(i / size) + 1;
  }
  uiPacker_.emplace(size, size, usedRows);
  // A white block for plain rectangles (and sprites that failed to load), sampled at its centre.
  constexpr int kWhite = 4;
  const auto at = uiPacker_->place({kWhite, kWhite});
  // The padding is filled as well, so filtering near the block's edge still reads white. Only
  // alpha needs writing, as the colour is white already.
  for (int y = -UiAtlas::kPad; y < kWhite + UiAtlas::kPad; ++y)
    for (int x = -UiAtlas::kPad; x < kWhite + UiAtlas::kPad; ++x)
      rgba[(static_cast<size_t>(at->y + y) * size + at->x + x) * 4 + 3] = 255;
  const Box white = uiPacker_->uvBox(*at, {kWhite, kWhite});
  uiWhite_ = (white.min + white.max) * 0.5f;
  uiAtlas_ = gl::texture(size, size, GL_RGBA, rgba.data(), true);
}

const SpriteTexture& Renderer::uiSprite(std::string_view name) {
  if (auto it = uiSprites_.find(name); it != uiSprites_.end()) return it->second;
  // These values are what a failed load keeps: its texture box is collapsed to the white point, so
  // the whole rectangle samples solid white.
  SpriteTexture s{uiAtlas_, {0, 0}, {}, {{0, 0}, {1, 1}}, {uiWhite_, uiWhite_}};
  std::string error;
  if (auto picture = loadSpritePicture(artDir_, name, &error)) {
    const DecodedImage& image = picture->image;
    s.size = {image.width, image.height};
    s.border = picture->border;
    s.visible = visibleArea(image.width, image.height, image.rgba);
    if (auto at = uiPacker_->place({image.width, image.height})) {
      const std::vector<uint8_t> block = UiAtlas::padded(image.width, image.height, image.rgba);
      glBindTexture(GL_TEXTURE_2D, uiAtlas_);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      // place gives the corner of the picture itself, so the padded block starts kPad before it on
      // both axes.
      glTexSubImage2D(GL_TEXTURE_2D, 0, at->x - UiAtlas::kPad, at->y - UiAtlas::kPad, image.width + 2 * UiAtlas::kPad,
                      image.height + 2 * UiAtlas::kPad, GL_RGBA, GL_UNSIGNED_BYTE, block.data());
      s.uv = uiPacker_->uvBox(*at, {image.width, image.height});
      // Only the base level was written; drawUi rebuilds the mipmaps once, however many sprites
      // came in.
      uiAtlasChanged_ = true;
    } else {
      log::info("sprite \"" + std::string(name) + "\" does not fit in the UI atlas; drawn on its own");
      s.texture = gl::texture(image.width, image.height, GL_RGBA, image.rgba.data(), true);
      s.uv = {{0, 0}, {1, 1}};
    }
  } else {
    log::error(error + "; drawn as a plain rectangle");
  }
  return uiSprites_.emplace(std::string(name), s).first->second;
}

void Renderer::begin(glm::ivec2 fb, const Environment& env, const FrameQuality& quality) {
  quality_ = quality;
  framebuffer_ = fb;
  // The scale is held to 0.25..1: 1280 x 720 at 0.75 gives a 960 x 540 scene, and 0.1 is treated
  // as 0.25. The size is at least one pixel each way, so a window of zero size still gets a valid
  // target.
  const float scale = std::clamp(quality.resolutionScale, 0.25f, 1.0f);
  sceneSize_ = glm::max(glm::ivec2(glm::round(glm::vec2(fb) * scale)), glm::ivec2(1));
  // A full-size scene without anti-aliasing goes straight to the window's target and needs no
  // resolve.
  sceneOwn_ = sceneSize_ != fb || quality.antiAlias;
  if (sceneOwn_) {
    sceneTarget(sceneSize_);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, defaultTarget_);
  }
  glViewport(0, 0, sceneSize_.x, sceneSize_.y);
  glClearColor(env.sky.r, env.sky.g, env.sky.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The 3D pass's own frame, made again only when its size changes.
void Renderer::sceneTarget(glm::ivec2 size) {
  // begin binds the framebuffer itself after this call, because this early return binds nothing.
  if (sceneFbo_ && size == sceneTargetSize_) return;
  if (!sceneFbo_) {
    glGenFramebuffers(1, &sceneFbo_);
    glGenTextures(1, &sceneColor_);
    glGenRenderbuffers(1, &sceneDepth_);
  }
  sceneTargetSize_ = size;
  glBindTexture(GL_TEXTURE_2D, sceneColor_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The texture has a single level, and the default minifying filter expects mipmaps, without
  // which it would be incomplete for sampling.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor_, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
}

void Renderer::resolveScene() {
  if (!sceneOwn_) return;
  // Cleared at once, so a second drawUi in the same frame does not copy the scene over the UI
  // already drawn.
  sceneOwn_ = false;
  if (!quality_.antiAlias) {
    // Scaled up by the blitter, filtered.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, defaultTarget_);
    glBlitFramebuffer(0, 0, sceneSize_.x, sceneSize_.y, 0, 0, framebuffer_.x, framebuffer_.y, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    // Binds the target for reading as well as drawing; the read side still pointed at the scene's
    // framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, defaultTarget_);
    glViewport(0, 0, framebuffer_.x, framebuffer_.y);
    return;
  }
  // The edge filter's pass draws the frame into the window's, scaling it on the way.
  glBindFramebuffer(GL_FRAMEBUFFER, defaultTarget_);
  glViewport(0, 0, framebuffer_.x, framebuffer_.y);
  // The triangle must replace every pixel, so neither depth nor blending may interfere. The depth
  // test stays off afterwards, and a 3D pass has to turn it on for itself.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glUseProgram(edgeProgram_);
  // The shader divides by this to find its texel: in a scene 960 wide, vUv.x 0.5 becomes column
  // 480.
  glUniform2f(edgeTexel_, 1.0f / static_cast<float>(sceneSize_.x), 1.0f / static_cast<float>(sceneSize_.y));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, sceneColor_);
  glBindVertexArray(uiVao_);  // no attributes are read: the triangle comes from the vertex index
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
}

void Renderer::drawUi(const UiBatch& batch, glm::vec2 screen) {
  // Comes before the return for an empty batch, since the scene has to reach the window even when
  // there is no UI.
  resolveScene();
  const auto& vertices = batch.vertices();
  uiDrawCalls_ = 0;
  if (vertices.empty()) return;
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that an opaque target stays opaque: half-transparent UI over
  // alpha 1 gives 0.5 + 0.5 = 1, where GL_SRC_ALPHA would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(uiProgram_);
  glUniform2f(uiScreen_, screen.x, screen.y);
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
  // The buffer only grows, so a warm frame reuses it.
  if (vertices.size() > uiCapacity_) {
    // At least doubles: from 1000 vertices a need of 1200 gives 2000, and a need of 5000 gives
    // 5000.
    uiCapacity_ = std::max(vertices.size(), uiCapacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiCapacity_ * sizeof(UiVertex)), nullptr, GL_DYNAMIC_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices.size() * sizeof(UiVertex)), vertices.data());
  glActiveTexture(GL_TEXTURE0);
  if (uiAtlasChanged_) {  // sprites came in since the last frame
    glBindTexture(GL_TEXTURE_2D, uiAtlas_);
    glGenerateMipmap(GL_TEXTURE_2D);
    uiAtlasChanged_ = false;
  }
  uiDrawCalls_ = static_cast<int>(batch.runs().size());
  for (const UiRun& run : batch.runs()) {
    // A run with texture 0 is drawn with the white texel, in its plain vertex colours.
    glBindTexture(GL_TEXTURE_2D, run.texture ? run.texture : whiteTexture_);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(run.first), static_cast<GLsizei>(run.count));
  }
  glBindVertexArray(0);
}

// Blocks until the GPU has carried out the commands, so a measured offscreen frame includes its
// drawing.
void Renderer::finish() const { glFinish(); }

// Reads whichever framebuffer is bound for reading, so it belongs after drawUi has resolved the
// scene.
std::vector<uint8_t> Renderer::readPixels(glm::ivec2 fb) const {
  std::vector<uint8_t> rows(static_cast<size_t>(fb.x) * fb.y * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, fb.x, fb.y, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  // OpenGL reads from the bottom row up; pictures go top down.
  const size_t stride = static_cast<size_t>(fb.x) * 4;
  // Swaps row y with its mirror for half the height only; of 5 rows, 0 and 4 then 1 and 3 change
  // places and row 2 stays.
  for (int y = 0; y < fb.y / 2; ++y)
    std::swap_ranges(rows.begin() + y * stride, rows.begin() + (y + 1) * stride, rows.begin() + (fb.y - 1 - y) * stride);
  for (size_t i = 3; i < rows.size(); i += 4) rows[i] = 255;  // a screenshot is opaque
  return rows;
}

}  // namespace platform::render
