// The renderer's 3D pass: the world program, the primitive and model meshes on the GPU, the
// static chunks, and the sun's shadow map.
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>

#include "gl_internal.h"
#include "platform/render/renderer.h"

namespace platform::render {

namespace {
// Under a software rasteriser every per-fragment step is paid about a million times a frame, so
// what interpolates well is worked out per vertex: the colour's ambient and sunlit parts (meshes
// are flat-faced or finely rounded, so it looks the same), the texture coordinates' flip, and
// the place in the shadow map (an orthographic map: no divide).
constexpr const char* kFrameBlock = R"(
layout(std140) uniform Frame {
  mat4 uLight;          // world to the shadow map's [0, 1] cube
  vec4 uSun;            // xyz: the way the light travels
  vec4 uSunColor;       // linear light
  vec4 uSkyAmbient;
  vec4 uGroundAmbient;
  vec4 uEye;
  vec4 uFog;            // start, end (metres), the shadow map's texel, shadows on (1) or off (0)
  vec4 uSky;            // rgb: linear; w: the shadows' reach from the eye (metres)
};
)";
constexpr const char* kWorldVertex = R"(
layout(std140) uniform Palette {
  vec4 uPalette[256];
};
uniform mat4 uViewProjection;
uniform mat4 uModel;
uniform mat3 uNormal;
uniform int uSkinned;
uniform mat4 uJoints[64];
uniform vec4 uColor;
uniform int uFlipV;
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aJoints;
layout(location = 4) in vec4 aWeights;
layout(location = 5) in float aMaterial;
out vec3 vAmbient;
out vec3 vDirect;
out vec3 vFromEye;
out vec2 vUv;
out vec3 vLight;
void main() {
  vec4 local = vec4(aPos, 1.0);
  vec3 normal = aNormal;
  if (uSkinned != 0) {
    mat4 skin = aWeights.x * uJoints[int(aJoints.x)] + aWeights.y * uJoints[int(aJoints.y)] +
                aWeights.z * uJoints[int(aJoints.z)] + aWeights.w * uJoints[int(aJoints.w)];
    local = skin * local;
    normal = mat3(skin) * normal;
  }
  vec4 world = uModel * local;
  gl_Position = uViewProjection * world;
  vec3 n = normalize(uNormal * normal);
  vec3 base = aMaterial >= 0.0 ? uPalette[int(aMaterial)].rgb : uColor.rgb;
  base *= base;  // sRGB to linear (gamma 2)
  vAmbient = base * mix(uGroundAmbient.rgb, uSkyAmbient.rgb, n.y * 0.5 + 0.5);
  vDirect = base * uSunColor.rgb * max(dot(n, -uSun.xyz), 0.0);
  vFromEye = world.xyz - uEye.xyz;
  vUv = uFlipV != 0 ? vec2(aUv.x, 1.0 - aUv.y) : aUv;
  vLight = (uLight * world).xyz;
})";
// Built for each of: with TEXTURED for draws with a texture (a plain colour does not pay a
// filtered texture read per fragment, the dearest step under a software rasteriser), and with
// SHADOWED (one tap) or SOFT too (four taps) for draws that reach into the shadows. A software
// rasteriser runs both sides of a branch for its whole block of fragments, so an early return
// saves no tap: a draw wholly past the shadows' reach uses the program that has none.
constexpr const char* kWorldFragment = R"(
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform sampler2DShadow uShadow;
in vec3 vAmbient;
in vec3 vDirect;
in vec3 vFromEye;
in vec2 vUv;
in vec3 vLight;
out vec4 outColor;
float sunlight(float distance) {
#ifndef SHADOWED
  return 1.0;
#else
  // Beside the map its border (depth 1) reads as lit; past its far side is lit too, and so is
  // what lies past the shadows' reach, whose last tenth fades out.
  if (uFog.w == 0.0 || vLight.z >= 1.0 || distance >= uSky.w) return 1.0;
  float fade = smoothstep(0.9 * uSky.w, uSky.w, distance);
  float z = vLight.z - uFog.z * 1.5;
#ifdef SOFT
  // Four of the hardware's filtered 2 x 2 comparisons half a texel apart: a 3 x 3 tent, so an
  // edge fades over about two texels instead of stepping.
  float h = uFog.z * 0.5;
  float s = 0.25 * (texture(uShadow, vec3(vLight.xy + vec2(-h, -h), z)) + texture(uShadow, vec3(vLight.xy + vec2(h, -h), z)) +
                     texture(uShadow, vec3(vLight.xy + vec2(-h, h), z)) + texture(uShadow, vec3(vLight.xy + vec2(h, h), z)));
#else
  float s = texture(uShadow, vec3(vLight.xy, z));
#endif
  return mix(s, 1.0, fade);
#endif
}
void main() {
  // A face turned from the sun has no sunlight to shadow (under llvmpipe the taps are still run
  // for its fragments, masked; the program chosen per draw is what saves them).
  float distance = length(vFromEye);
  vec3 c = vAmbient + (vDirect.r + vDirect.g + vDirect.b > 0.0 ? vDirect * sunlight(distance) : vec3(0.0));
  float alpha = uColor.a;
#ifdef TEXTURED
  vec4 t = texture(uTexture, vUv);
  c *= t.rgb * t.rgb;
  alpha *= t.a;
#endif
  float fog = smoothstep(uFog.x, uFog.y, distance);
  outColor = vec4(sqrt(mix(c, uSky.rgb, fog)), alpha);
})";
constexpr const char* kDepthFragment = R"(#version 330 core
void main() {})";

// The frame's uniform block, as std140 lays it out.
struct FrameBlock {
  glm::mat4 light;
  glm::vec4 sun, sunColor, skyAmbient, groundAmbient, eye, fog, sky;
};
constexpr GLuint kFrameBinding = 0, kPaletteBinding = 1;

// The world's [-1, 1] light clip space to the shadow map's [0, 1] texture space.
const glm::mat4 kToTexture = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) * glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));

glm::vec3 linear(const glm::vec3& srgb) { return srgb * srgb; }

template <class Vertex>
void uploadMesh(GLuint& vao, GLuint& vbo, GLuint& ibo, const std::vector<Vertex>& vertices,
                const std::vector<uint32_t>& indices) {
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &vbo);
  glGenBuffers(1, &ibo);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
               GL_STATIC_DRAW);
  const auto attribute = [](GLuint index, GLint size, size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offset));
  };
  attribute(0, 3, offsetof(Vertex, position));
  attribute(1, 3, offsetof(Vertex, normal));
  attribute(2, 2, offsetof(Vertex, uv));
  if constexpr (requires(Vertex v) { v.material; }) attribute(5, 1, offsetof(Vertex, material));
  if constexpr (requires(Vertex v) { v.weights; }) {
    attribute(3, 4, offsetof(Vertex, joints));
    attribute(4, 4, offsetof(Vertex, weights));
  }
  glBindVertexArray(0);
}

void deleteMesh(uint32_t& vao, uint32_t& vbo, uint32_t& ibo) {
  glDeleteBuffers(1, &vbo);
  glDeleteBuffers(1, &ibo);
  glDeleteVertexArrays(1, &vao);
  vao = vbo = ibo = 0;
}

// The inverse transpose keeps normals perpendicular to a surface under uneven scale: stretching x
// by 2 multiplies a normal's x by 0.5. The shader normalises the result. The matrix must be
// invertible, so no axis may have scale 0.
glm::mat3 normalMatrix(const glm::mat4& m) { return glm::transpose(glm::inverse(glm::mat3(m))); }
}  // namespace

bool Renderer::setUpWorld(std::string* error) {
  const std::string vertex = std::string("#version 330 core\n") + kFrameBlock + kWorldVertex;
  static constexpr const char* kTaps[kTapKinds] = {"", "#define SHADOWED\n", "#define SHADOWED\n#define SOFT\n"};
  for (int textured = 0; textured < 2; ++textured)
    for (int taps = 0; taps < kTapKinds; ++taps) {
      const std::string fragment = std::string("#version 330 core\n") + (textured ? "#define TEXTURED\n" : "") +
                                   kTaps[taps] + kFrameBlock + kWorldFragment;
      lit_[textured][taps].id = gl::program(vertex.c_str(), fragment.c_str(), error);
      if (!lit_[textured][taps].id) return false;
    }
  depth_.id = gl::program(vertex.c_str(), kDepthFragment, error);
  if (!depth_.id) return false;
  for (WorldProgram* p : programs()) {
    const auto at = [p](const char* name) { return glGetUniformLocation(p->id, name); };
    p->viewProjection = at("uViewProjection");
    p->model = at("uModel");
    p->normal = at("uNormal");
    p->skinned = at("uSkinned");
    p->joints = at("uJoints");
    p->color = at("uColor");
    p->flipV = at("uFlipV");
    for (auto [name, binding] : {std::pair{"Frame", kFrameBinding}, std::pair{"Palette", kPaletteBinding}}) {
      const GLuint block = glGetUniformBlockIndex(p->id, name);
      if (block != GL_INVALID_INDEX) glUniformBlockBinding(p->id, block, binding);
    }
    glUseProgram(p->id);
    glUniform1i(at("uTexture"), 0);
    glUniform1i(at("uShadow"), 1);
  }
  glUseProgram(0);
  glGenBuffers(1, &frameUbo_);
  glBindBuffer(GL_UNIFORM_BUFFER, frameUbo_);
  glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameBlock), nullptr, GL_DYNAMIC_DRAW);
  glBindBufferBase(GL_UNIFORM_BUFFER, kFrameBinding, frameUbo_);
  glGenBuffers(1, &paletteUbo_);
  glBindBuffer(GL_UNIFORM_BUFFER, paletteUbo_);
  glBufferData(GL_UNIFORM_BUFFER, kPaletteSize * sizeof(glm::vec4), nullptr, GL_DYNAMIC_DRAW);
  glBindBufferBase(GL_UNIFORM_BUFFER, kPaletteBinding, paletteUbo_);
  // Models' vertices have no material: the attribute's constant value says "the draw's colour".
  glVertexAttrib1f(5, -1.0f);
  for (int i = 0; i < static_cast<int>(Primitive::Count); ++i) {
    const MeshData data = primitiveMesh(static_cast<Primitive>(i));
    GpuMesh& m = meshes_[i];
    uploadMesh(m.vao, m.vbo, m.ibo, data.vertices, data.indices);
    m.indexCount = static_cast<int32_t>(data.indices.size());
    m.radius = data.radius;
  }
  for (uint32_t* t : {&staticTexture_, &shadowTexture_}) glGenTextures(1, t);
  for (uint32_t* f : {&staticFbo_, &shadowFbo_}) glGenFramebuffers(1, f);
  // The context's own framebuffer (an offscreen one may not be 0): read once, not each frame.
  GLint target = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
  defaultTarget_ = static_cast<uint32_t>(target);
  return true;
}

void Renderer::tearDownWorld() {
  for (GpuMesh& m : meshes_) deleteMesh(m.vao, m.vbo, m.ibo);
  for (GpuMesh& m : chunks_) deleteMesh(m.vao, m.vbo, m.ibo);
  for (auto& [data, model] : models_)
    for (GpuMesh& m : model.parts) deleteMesh(m.vao, m.vbo, m.ibo);
  for (uint32_t t : imageTextures_) glDeleteTextures(1, &t);
  for (uint32_t* f : {&staticFbo_, &shadowFbo_, &sceneFbo_}) glDeleteFramebuffers(1, f);
  for (uint32_t* t : {&staticTexture_, &shadowTexture_, &sceneColor_}) glDeleteTextures(1, t);
  glDeleteRenderbuffers(1, &sceneDepth_);
  glDeleteBuffers(1, &frameUbo_);
  glDeleteBuffers(1, &paletteUbo_);
  for (WorldProgram* p : programs()) glDeleteProgram(p->id);
}

void Renderer::updateStaticChunks(std::span<const BatchChunk> chunks, std::span<const uint32_t> emptied) {
  const auto empty = [this](uint32_t slot) {
    if (slot >= chunks_.size()) chunks_.resize(slot + 1);
    GpuMesh& m = chunks_[slot];
    if (m.vao) deleteMesh(m.vao, m.vbo, m.ibo);
    m = {};
  };
  for (uint32_t slot : emptied) empty(slot);
  for (const BatchChunk& c : chunks) {
    empty(c.slot);
    GpuMesh& m = chunks_[c.slot];
    uploadMesh(m.vao, m.vbo, m.ibo, c.vertices, c.indices);
    m.indexCount = static_cast<int32_t>(c.indices.size());
    m.radius = c.radius;
    m.center = c.center;
  }
  staticLayerStale_ = true;
}

// Every call makes a new texture, so callers should keep the name; `gpuModel` does so per image.
// The list frees them all at teardown.
uint32_t Renderer::textureOf(const ModelImage& image) {
  const uint32_t t = gl::texture(image.width, image.height, GL_RGBA, image.rgba.data(), true);
  glBindTexture(GL_TEXTURE_2D, t);
  // Model texture coordinates may run past 0..1 to tile, so the clamping set by `gl::texture` is
  // replaced.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  imageTextures_.push_back(t);
  return t;
}

// Uploads a model on its first draw and reuses it afterwards. The key is the address of the data,
// so a ModelData must stay in place and unchanged once it has been drawn: later edits do not reach
// the GPU copy.
const Renderer::GpuModel& Renderer::gpuModel(const ModelData& data) {
  if (auto it = models_.find(&data); it != models_.end()) return it->second;
  GpuModel model;
  // Textures by image index, 0 until needed. Two parts that both use image 0 share one upload, and
  // images no part uses are not uploaded.
  std::vector<uint32_t> images(data.images.size(), 0);
  for (const ModelPart& part : data.parts) {
    GpuMesh& m = model.parts.emplace_back();
    uploadMesh(m.vao, m.vbo, m.ibo, part.vertices, part.indices);
    m.indexCount = static_cast<int32_t>(part.indices.size());
    uint32_t texture = 0;
    if (part.image >= 0) {
      uint32_t& t = images[static_cast<size_t>(part.image)];
      if (!t) t = textureOf(data.images[static_cast<size_t>(part.image)]);
      texture = t;
    }
    model.textures.push_back(texture);
  }
  return models_.emplace(&data, std::move(model)).first->second;
}

void Renderer::drawMesh(const WorldProgram& p, const GpuMesh& mesh, const glm::mat4& model, const glm::vec4& color,
                        uint32_t texture, bool flipV, bool lit) {
  glUniformMatrix4fv(p.model, 1, GL_FALSE, glm::value_ptr(model));
  // Back faces are culled; a mirroring matrix turns the winding round.
  const bool mirrored = glm::determinant(glm::mat3(model)) < 0;
  if (mirrored) glFrontFace(frontFace_ == GL_CCW ? GL_CW : GL_CCW);
  if (lit) {
    const glm::mat3 normal = normalMatrix(model);
    glUniformMatrix3fv(p.normal, 1, GL_FALSE, glm::value_ptr(normal));
    glUniform4fv(p.color, 1, glm::value_ptr(color));
    glUniform1i(p.flipV, flipV ? 1 : 0);
    glBindTexture(GL_TEXTURE_2D, texture ? texture : whiteTexture_);
  }
  glBindVertexArray(mesh.vao);
  glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr);
  if (mirrored) glFrontFace(frontFace_);
  ++drawCalls_;
  triangles_ += mesh.indexCount / 3;
}

std::array<Renderer::WorldProgram*, 2 * Renderer::kTapKinds + 1> Renderer::programs() {
  return {&lit_[0][0], &lit_[0][1], &lit_[0][2], &lit_[1][0], &lit_[1][1], &lit_[1][2], &depth_};
}

int Renderer::tapsFor(const Ordered& o) const {
  // The lit pass's distance is squared from the eye. A draw wholly past the shadows' reach pays
  // no taps; one wholly past half of it pays one even with soft shadows: a texel there is a
  // pixel or less on the screen, so the tent's softer edge doesn't show.
  if (shadowReach_ <= 0) return 0;
  const float nearest = std::sqrt(o.distance) - o.radius;
  if (nearest >= shadowReach_) return 0;
  return quality_.softShadows && nearest < 0.5f * shadowReach_ ? 2 : 1;
}

const Renderer::WorldProgram& Renderer::programFor(bool lit, uint32_t texture, int taps) {
  const WorldProgram& p = !lit ? depth_ : lit_[texture ? 1 : 0][taps];
  if (p.id != inUse_) {
    glUseProgram(p.id);
    inUse_ = p.id;
  }
  return p;
}

template <class Keep, class Depth>
int Renderer::collect(const WorldDraws& draws, int kinds, Keep keep, Depth depth) {
  order_.clear();
  const auto visible = [&](DrawKind kind, size_t index, const glm::vec3& center, float radius) {
    if (keep(center, radius)) order_.push_back({depth(center), radius, kind, static_cast<uint32_t>(index)});
  };
  if (kinds & kChunks)
    for (size_t i = 0; i < chunks_.size() && i < draws.chunks.size(); ++i)
      if (chunks_[i].indexCount > 0) visible(DrawKind::Chunk, i, chunks_[i].center, chunks_[i].radius);
  if (kinds & kMovers) {
    for (size_t i = 0; i < draws.meshes.size(); ++i) {
      const MeshDraw& d = draws.meshes[i];
      visible(DrawKind::Mesh, i, glm::vec3(d.model[3]), worldRadius(d.model, meshes_[static_cast<int>(d.mesh)].radius));
    }
    for (size_t i = 0; i < draws.models.size(); ++i) {
      const ModelDraw& d = draws.models[i];
      if (d.model) visible(DrawKind::Model, i, glm::vec3(d.matrix[3]), worldRadius(d.matrix, d.model->radius));
    }
  }
  // Nearest first: a software rasteriser tests depth before it shades, so what is hidden
  // behind a nearer draw costs little once the nearer one is in.
  std::sort(order_.begin(), order_.end(), [](const Ordered& a, const Ordered& b) { return a.distance < b.distance; });
  return static_cast<int>(order_.size());
}

void Renderer::drawOrdered(const WorldDraws& draws, const glm::mat4& viewProjection, bool lit) {
  for (const WorldProgram* p : programs()) {
    if (lit == (p == &depth_)) continue;
    glUseProgram(p->id);
    glUniformMatrix4fv(p->viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform1i(p->skinned, 0);
    inUse_ = p->id;
  }
  glActiveTexture(GL_TEXTURE0);
  const glm::mat4 identity(1.0f);
  for (const Ordered& o : order_) {
    const int taps = lit ? tapsFor(o) : 0;
    if (o.kind == DrawKind::Chunk) {
      const ChunkLook& look = draws.chunks[o.index];
      drawMesh(programFor(lit, look.texture, taps), chunks_[o.index], identity, look.color, look.texture, true, lit);
    } else if (o.kind == DrawKind::Mesh) {
      const MeshDraw& d = draws.meshes[o.index];
      drawMesh(programFor(lit, d.texture, taps), meshes_[static_cast<int>(d.mesh)], d.model, d.color, d.texture,
               true, lit);
    } else {
      drawModel(draws.models[o.index], lit, taps);
    }
  }
  glBindVertexArray(0);
}

void Renderer::drawModel(const ModelDraw& d, bool lit, int taps) {
  const ModelData& data = *d.model;
  const GpuModel& gpu = gpuModel(data);
  if (globals_.size() < data.nodes.size()) globals_.resize(data.nodes.size());
  poseModel(data, d.time, globals_);
  std::array<glm::mat4, kMaxJoints> joints;
  for (size_t i = 0; i < data.parts.size(); ++i) {
    const ModelPart& part = data.parts[i];
    const glm::vec4 color = d.color * part.color;
    const uint32_t texture = d.texture ? d.texture : gpu.textures[i];
    const WorldProgram& p = programFor(lit, texture, taps);
    if (part.skin >= 0) {
      const size_t count = data.skins[static_cast<size_t>(part.skin)].joints.size();
      jointMatrices(data, part.skin, globals_, joints);
      glUniform1i(p.skinned, 1);
      glUniformMatrix4fv(p.joints, static_cast<GLsizei>(count), GL_FALSE, glm::value_ptr(joints[0]));
      drawMesh(p, gpu.parts[i], d.matrix, color, texture, d.texture != 0, lit);
      glUniform1i(p.skinned, 0);
    } else {
      drawMesh(p, gpu.parts[i], d.matrix * globals_[static_cast<size_t>(part.node)], color, texture, d.texture != 0,
               lit);
    }
  }
}

void Renderer::shadowTargets(int size) {
  if (size == mapSize_) return;
  mapSize_ = size;
  fit_.valid = false;
  const float far[4] = {1, 1, 1, 1};  // what lies beside the map is unshadowed
  for (auto [texture, fbo] : {std::pair{staticTexture_, staticFbo_}, std::pair{shadowTexture_, shadowFbo_}}) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, far);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
  }
}

void Renderer::drawShadows(const CameraView& camera, const Environment& env, const WorldDraws& draws) {
  shadowTargets(env.shadowMapSize);
  const ShadowFit fit = fitShadow(fit_, viewSphere(camera, env.shadowDistance), env.sunDirection, mapSize_);
  const bool refit = !fit_.valid || fit.covered.center != fit_.covered.center || fit.covered.radius != fit_.covered.radius ||
                     fit.sun != fit_.sun;
  fit_ = fit;
  const glm::vec3 sun = fit.sun;
  const auto towardsSun = [&sun](const glm::vec3& c) { return glm::dot(c, sun); };  // nearest the sun first
  glViewport(0, 0, mapSize_, mapSize_);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 4.0f);
  glCullFace(GL_FRONT);
  const auto copy = [this](const glm::ivec4& r) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, staticFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadowFbo_);
    glBlitFramebuffer(r.x, r.y, r.z, r.w, r.x, r.y, r.z, r.w, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  };
  staticCasters_ = 0;
  if (refit || staticLayerStale_) {
    // The static layer: the chunks in the map's box, drawn once for this fit.
    const Frustum box = Frustum::fromViewProjection(fit.light);
    staticCasters_ = collect(draws, kChunks, [&box](const glm::vec3& c, float r) { return box.intersectsSphere(c, r); },
                             towardsSun);
    glBindFramebuffer(GL_FRAMEBUFFER, staticFbo_);
    glClear(GL_DEPTH_BUFFER_BIT);
    drawOrdered(draws, fit.light, false);
    copy({0, 0, mapSize_, mapSize_});
    staticLayerStale_ = false;
    moversRect_ = {0, 0, 0, 0};
  }
  // The movers whose shadow can fall into the view, and the texels they write. A small one (a
  // person, a prop) casts only within half the shadows' reach: farther its shadow is a few
  // texels, and each caster is a draw call or more, which a software renderer pays dearly for.
  Frustum slice = Frustum::fromViewProjection(camera.projection * camera.view);
  glm::vec4& far = slice.planes[5];
  far.w = std::min(far.w, env.shadowDistance - glm::dot(glm::vec3(far), camera.eye));
  const float smallReach = 0.25f * env.shadowDistance * env.shadowDistance;
  glm::ivec4 rect(0);
  movingCasters_ = collect(draws, kMovers, [&](const glm::vec3& c, float r) {
    if (r < kDetailRadius && glm::dot(c - camera.eye, c - camera.eye) > smallReach) return false;
    if (!castsIntoView(slice, sun, c, r)) return false;
    const glm::ivec4 f = footprint(fit, c, r);
    if (f.x >= f.z) return false;
    rect = rect.x < rect.z ? glm::ivec4(glm::min(glm::ivec2(rect), glm::ivec2(f)), glm::max(glm::ivec2(rect.z, rect.w), glm::ivec2(f.z, f.w))) : f;
    return true;
  }, towardsSun);
  // Where movers were last frame or are now, the map is the static layer's again (one copy of
  // the rectangle round them all: a software blit costs little per texel but much per call),
  // then this frame's movers go on top.
  glm::ivec4 dirty = rect;
  if (moversRect_.x < moversRect_.z)
    dirty = dirty.x < dirty.z ? glm::ivec4(glm::min(glm::ivec2(dirty), glm::ivec2(moversRect_)),
                                           glm::max(glm::ivec2(dirty.z, dirty.w), glm::ivec2(moversRect_.z, moversRect_.w)))
                              : moversRect_;
  if (dirty.x < dirty.z) copy(dirty);
  moversRect_ = rect;
  if (movingCasters_ > 0) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    drawOrdered(draws, fit.light, false);
  }
  glCullFace(GL_BACK);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

int Renderer::drawWorld(const CameraView& camera, const Environment& env, const WorldDraws& draws) {
  drawCalls_ = 0;
  triangles_ = 0;
  staticCasters_ = movingCasters_ = 0;
  glEnable(GL_DEPTH_TEST);
  // Meshes are closed and wind counter-clockwise seen from outside (glTF's rule too): their
  // back faces are never seen, and skipping them nearly halves a software rasteriser's work.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  glDisable(GL_BLEND);
  const bool shadows = env.shadows && env.shadowMapSize > 0;
  shadowReach_ = shadows ? env.shadowDistance : 0.0f;
  if (shadows) {
    drawShadows(camera, env, draws);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneOwn_ ? sceneFbo_ : defaultTarget_);
    glViewport(0, 0, sceneSize_.x, sceneSize_.y);
  }

  FrameBlock block;
  block.light = kToTexture * fit_.light;
  block.sun = glm::vec4(glm::normalize(env.sunDirection), 0);
  block.sunColor = glm::vec4(env.sunColor, 0);
  block.skyAmbient = glm::vec4(env.ambient, 0);
  block.groundAmbient = glm::vec4(env.groundAmbient, 0);
  block.eye = glm::vec4(camera.eye, 1);
  block.fog = {env.fogStart, env.fogEnd, shadows ? 1.0f / static_cast<float>(mapSize_) : 0.0f, shadows ? 1.0f : 0.0f};
  block.sky = glm::vec4(linear(env.sky), env.shadowDistance);
  glBindBuffer(GL_UNIFORM_BUFFER, frameUbo_);
  glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof block, &block);
  if (!draws.palette.empty()) {
    glBindBuffer(GL_UNIFORM_BUFFER, paletteUbo_);
    glBufferSubData(GL_UNIFORM_BUFFER, 0,
                    static_cast<GLsizeiptr>(std::min(draws.palette.size(), kPaletteSize) * sizeof(glm::vec4)),
                    draws.palette.data());
  }
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTexture_);
  glActiveTexture(GL_TEXTURE0);

  // A view that mirrors (camera.cpp: the engine's left-handed axes) turns every winding round.
  frontFace_ = glm::determinant(glm::mat3(camera.view)) < 0 ? GL_CW : GL_CCW;
  glFrontFace(frontFace_);
  const glm::mat4 viewProjection = camera.projection * camera.view;
  Frustum frustum = Frustum::fromViewProjection(viewProjection);
  // What lies wholly past the fog's end is sky-coloured: the far plane comes in to it.
  if (env.fogEnd > 0) {
    glm::vec4& far = frustum.planes[5];
    far.w = std::min(far.w, env.fogEnd - glm::dot(glm::vec3(far), camera.eye));
  }
  const glm::vec3 eye = camera.eye;
  const float detail = quality_.detailDistance * quality_.detailDistance;
  const int drawn = collect(draws, kChunks | kMovers, [&](const glm::vec3& c, float r) {
    if (detail > 0 && r < kDetailRadius && glm::dot(c - eye, c - eye) > detail) return false;
    return frustum.intersectsSphere(c, r);
  }, [&eye](const glm::vec3& c) { return glm::dot(c - eye, c - eye); });
  drawOrdered(draws, viewProjection, true);
  frontFace_ = GL_CCW;
  glFrontFace(GL_CCW);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  return drawn;
}

}  // namespace platform::render
