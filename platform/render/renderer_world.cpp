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
// what interpolates well is worked out per vertex: the sun's angle (meshes are flat-faced or
// finely rounded, so it looks the same), the texture coordinates' flip, and the place in the
// shadow map (an orthographic map: no divide).
constexpr const char* kWorldVertex = R"(#version 330 core
uniform mat4 uViewProjection;
uniform mat4 uModel;
uniform mat3 uNormal;
uniform int uSkinned;
uniform mat4 uJoints[64];
uniform mat4 uLight;
uniform vec3 uSun;
uniform vec3 uEye;
uniform int uFlipV;
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aJoints;
layout(location = 4) in vec4 aWeights;
out float vFacing;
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
  vFacing = max(dot(normalize(uNormal * normal), -uSun), 0.0);
  vFromEye = world.xyz - uEye;
  vUv = uFlipV != 0 ? vec2(aUv.x, 1.0 - aUv.y) : aUv;
  vLight = (uLight * world).xyz * 0.5 + 0.5;
})";
// Built twice: with TEXTURED for draws with a texture, and without, so that a plain colour does
// not pay a filtered texture read per fragment (the dearest step under a software rasteriser).
constexpr const char* kWorldFragment = R"(
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec2 uFog;
uniform vec3 uSky;
uniform sampler2DShadow uShadow;
uniform int uShadowOn;
uniform float uTexel;
in float vFacing;
in vec3 vFromEye;
in vec2 vUv;
in vec3 vLight;
out vec4 outColor;
float sunlight() {
  // Beside the map its border (depth 1) reads as lit; past its far side is lit too.
  if (uShadowOn == 0 || vLight.z >= 1.0) return 1.0;
  // One tap of the hardware's filtered 2 x 2 comparison: soft enough edges, and cheap on a
  // software rasteriser.
  return texture(uShadow, vec3(vLight.xy, vLight.z - uTexel * 1.5));
}
void main() {
  float lit = vFacing * sunlight();
#ifdef TEXTURED
  vec4 t = texture(uTexture, vUv);
#else
  const vec4 t = vec4(1.0);
#endif
  vec3 c = uColor.rgb * t.rgb * (uAmbient + uSunColor * lit);
  float fog = smoothstep(uFog.x, uFog.y, length(vFromEye));
  outColor = vec4(mix(c, uSky, fog), uColor.a * t.a);
})";
constexpr const char* kDepthFragment = R"(#version 330 core
void main() {})";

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

glm::mat3 normalMatrix(const glm::mat4& m) { return glm::transpose(glm::inverse(glm::mat3(m))); }
}  // namespace

bool Renderer::setUpWorld(std::string* error) {
  const std::string plain = std::string("#version 330 core\n") + kWorldFragment;
  const std::string textured = std::string("#version 330 core\n#define TEXTURED\n") + kWorldFragment;
  lit_.id = gl::program(kWorldVertex, plain.c_str(), error);
  litTextured_.id = lit_.id ? gl::program(kWorldVertex, textured.c_str(), error) : 0;
  depth_.id = litTextured_.id ? gl::program(kWorldVertex, kDepthFragment, error) : 0;
  if (!lit_.id || !litTextured_.id || !depth_.id) return false;
  for (WorldProgram* p : {&lit_, &litTextured_, &depth_}) {
    const auto at = [p](const char* name) { return glGetUniformLocation(p->id, name); };
    p->viewProjection = at("uViewProjection");
    p->model = at("uModel");
    p->normal = at("uNormal");
    p->skinned = at("uSkinned");
    p->joints = at("uJoints");
    p->color = at("uColor");
    p->texture = at("uTexture");
    p->flipV = at("uFlipV");
    p->sun = at("uSun");
    p->sunColor = at("uSunColor");
    p->ambient = at("uAmbient");
    p->eye = at("uEye");
    p->fog = at("uFog");
    p->sky = at("uSky");
    p->light = at("uLight");
    p->shadow = at("uShadow");
    p->shadowOn = at("uShadowOn");
    p->texel = at("uTexel");
  }
  for (int i = 0; i < static_cast<int>(Primitive::Count); ++i) {
    const MeshData data = primitiveMesh(static_cast<Primitive>(i));
    GpuMesh& m = meshes_[i];
    uploadMesh(m.vao, m.vbo, m.ibo, data.vertices, data.indices);
    m.indexCount = static_cast<int32_t>(data.indices.size());
    m.radius = data.radius;
  }
  glGenTextures(1, &shadowTexture_);
  glGenFramebuffers(1, &shadowFbo_);
  return true;
}

void Renderer::tearDownWorld() {
  for (GpuMesh& m : meshes_) deleteMesh(m.vao, m.vbo, m.ibo);
  for (GpuMesh& m : chunks_) deleteMesh(m.vao, m.vbo, m.ibo);
  for (auto& [data, model] : models_)
    for (GpuMesh& m : model.parts) deleteMesh(m.vao, m.vbo, m.ibo);
  for (uint32_t t : imageTextures_) glDeleteTextures(1, &t);
  glDeleteFramebuffers(1, &shadowFbo_);
  glDeleteTextures(1, &shadowTexture_);
  glDeleteProgram(lit_.id);
  glDeleteProgram(litTextured_.id);
  glDeleteProgram(depth_.id);
}

void Renderer::setStaticChunks(std::span<const BatchChunk> chunks) {
  for (GpuMesh& m : chunks_) deleteMesh(m.vao, m.vbo, m.ibo);
  chunks_.clear();
  for (const BatchChunk& c : chunks) {
    GpuMesh& m = chunks_.emplace_back();
    uploadMesh(m.vao, m.vbo, m.ibo, c.vertices, c.indices);
    m.indexCount = static_cast<int32_t>(c.indices.size());
    m.radius = c.radius;
    m.center = c.center;
  }
}

uint32_t Renderer::textureOf(const ModelImage& image) {
  const uint32_t t = gl::texture(image.width, image.height, GL_RGBA, image.rgba.data(), true);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  imageTextures_.push_back(t);
  return t;
}

const Renderer::GpuModel& Renderer::gpuModel(const ModelData& data) {
  if (auto it = models_.find(&data); it != models_.end()) return it->second;
  GpuModel model;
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
}

const Renderer::WorldProgram& Renderer::programFor(bool lit, uint32_t texture) {
  const WorldProgram& p = !lit ? depth_ : texture ? litTextured_ : lit_;
  if (p.id != inUse_) {
    glUseProgram(p.id);
    inUse_ = p.id;
  }
  return p;
}

int Renderer::drawScene(Pass pass, const glm::mat4& viewProjection, const WorldDraws& draws, const glm::vec3& eye,
                        float fogEnd) {
  Frustum frustum = Frustum::fromViewProjection(viewProjection);
  // What lies wholly past the fog's end is sky-coloured: the far plane comes in to it.
  if (pass == Pass::Lit && fogEnd > 0) {
    glm::vec4& far = frustum.planes[5];
    const glm::vec3 n(far);
    far.w = std::min(far.w, fogEnd - glm::dot(n, eye));
  }
  const bool lit = pass == Pass::Lit;
  using Programs = std::array<const WorldProgram*, 2>;
  for (const WorldProgram* p : lit ? Programs{&litTextured_, &lit_} : Programs{&depth_, &depth_}) {
    glUseProgram(p->id);
    glUniformMatrix4fv(p->viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform1i(p->skinned, 0);
    inUse_ = p->id;
  }
  glActiveTexture(GL_TEXTURE0);
  // What passes culling, nearest first: a software rasteriser tests depth before it shades, so
  // what is hidden behind a nearer draw costs little once the nearer one is in.
  order_.clear();
  const auto visible = [&](DrawKind kind, size_t index, const glm::vec3& center, float radius) {
    if (!frustum.intersectsSphere(center, radius)) return;
    const glm::vec3 d = center - eye;
    order_.push_back({glm::dot(d, d), kind, static_cast<uint32_t>(index)});
  };
  for (size_t i = 0; i < chunks_.size() && i < draws.chunks.size(); ++i)
    visible(DrawKind::Chunk, i, chunks_[i].center, chunks_[i].radius);
  for (size_t i = 0; i < draws.meshes.size(); ++i) {
    const MeshDraw& d = draws.meshes[i];
    visible(DrawKind::Mesh, i, glm::vec3(d.model[3]), worldRadius(d.model, meshes_[static_cast<int>(d.mesh)].radius));
  }
  for (size_t i = 0; i < draws.models.size(); ++i) {
    const ModelDraw& d = draws.models[i];
    if (d.model) visible(DrawKind::Model, i, glm::vec3(d.matrix[3]), worldRadius(d.matrix, d.model->radius));
  }
  if (lit)
    std::sort(order_.begin(), order_.end(), [](const Ordered& a, const Ordered& b) { return a.distance < b.distance; });
  const glm::mat4 identity(1.0f);
  for (const Ordered& o : order_) {
    if (o.kind == DrawKind::Chunk) {
      const ChunkLook& look = draws.chunks[o.index];
      drawMesh(programFor(lit, look.texture), chunks_[o.index], identity, look.color, look.texture, true, lit);
    } else if (o.kind == DrawKind::Mesh) {
      const MeshDraw& d = draws.meshes[o.index];
      drawMesh(programFor(lit, d.texture), meshes_[static_cast<int>(d.mesh)], d.model, d.color, d.texture, true, lit);
    } else {
      drawModel(draws.models[o.index], lit);
    }
  }
  glBindVertexArray(0);
  return static_cast<int>(order_.size());
}

void Renderer::drawModel(const ModelDraw& d, bool lit) {
  const ModelData& data = *d.model;
  const GpuModel& gpu = gpuModel(data);
  if (globals_.size() < data.nodes.size()) globals_.resize(data.nodes.size());
  poseModel(data, d.time, globals_);
  std::array<glm::mat4, kMaxJoints> joints;
  for (size_t i = 0; i < data.parts.size(); ++i) {
    const ModelPart& part = data.parts[i];
    const glm::vec4 color = d.color * part.color;
    const uint32_t texture = d.texture ? d.texture : gpu.textures[i];
    const WorldProgram& p = programFor(lit, texture);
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

glm::mat4 Renderer::fitShadow(const CameraView& camera, const Environment& env) const {
  // The corners of the view out to the shadow distance, in the world.
  const glm::mat4 toWorld = glm::inverse(camera.view);
  const float sx = 1.0f / camera.projection[0][0], sy = 1.0f / camera.projection[1][1];
  std::array<glm::vec3, 8> corners;
  int k = 0;
  for (float d : {0.1f, env.shadowDistance})
    for (float x : {-1.0f, 1.0f})
      for (float y : {-1.0f, 1.0f}) corners[k++] = glm::vec3(toWorld * glm::vec4(x * sx * d, y * sy * d, -d, 1.0f));
  glm::vec3 center(0.0f);
  for (const glm::vec3& c : corners) center += c / 8.0f;
  float radius = 0;
  for (const glm::vec3& c : corners) radius = std::max(radius, glm::length(c - center));
  radius = std::ceil(radius);
  const glm::vec3 sun = glm::normalize(env.sunDirection);
  const glm::vec3 up = std::abs(sun.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  // Casters up to 150 m towards the sun (tall buildings) still throw their shadow in.
  const float back = radius + 150.0f;
  glm::mat4 view = glm::lookAt(center - sun * back, center, up);
  // Whole texels: the map moves with the camera in steps of one texel, so edges stay put.
  const float texel = 2 * radius / static_cast<float>(env.shadowMapSize);
  glm::vec4 origin = view * glm::vec4(0, 0, 0, 1);
  const glm::vec2 snap = glm::vec2(origin) - glm::floor(glm::vec2(origin) / texel) * texel;
  view = glm::translate(glm::mat4(1.0f), glm::vec3(-snap, 0)) * view;
  return glm::ortho(-radius, radius, -radius, radius, 0.0f, back + radius) * view;
}

int Renderer::drawWorld(const CameraView& camera, const Environment& env, const WorldDraws& draws) {
  drawCalls_ = 0;
  glEnable(GL_DEPTH_TEST);
  // Meshes are closed and wind counter-clockwise seen from outside (glTF's rule too): their
  // back faces are never seen, and skipping them nearly halves a software rasteriser's work.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  glDisable(GL_BLEND);
  const bool shadows = env.shadows && env.shadowMapSize > 0;
  const glm::mat4 light = shadows ? fitShadow(camera, env) : glm::mat4(1.0f);
  GLint viewport[4], target = 0;
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);  // an offscreen context draws into its own
  if (shadows) {
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    GLint size = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &size);
    if (size != env.shadowMapSize) {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, env.shadowMapSize, env.shadowMapSize, 0,
                   GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
      const float far[4] = {1, 1, 1, 1};  // what lies beside the map is unshadowed
      glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, far);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
      glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
      glDrawBuffer(GL_NONE);
      glReadBuffer(GL_NONE);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, env.shadowMapSize, env.shadowMapSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
    glCullFace(GL_FRONT);
    drawScene(Pass::Shadow, light, draws, camera.eye, 0);
    glCullFace(GL_BACK);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  }

  const glm::vec3 sun = glm::normalize(env.sunDirection);
  for (const WorldProgram* p : {&lit_, &litTextured_}) {
    glUseProgram(p->id);
    glUniform3fv(p->sun, 1, glm::value_ptr(sun));
    glUniform3fv(p->sunColor, 1, glm::value_ptr(env.sunColor));
    glUniform3fv(p->ambient, 1, glm::value_ptr(env.ambient));
    glUniform3fv(p->eye, 1, glm::value_ptr(camera.eye));
    glUniform2f(p->fog, env.fogStart, env.fogEnd);
    glUniform3fv(p->sky, 1, glm::value_ptr(env.sky));
    glUniformMatrix4fv(p->light, 1, GL_FALSE, glm::value_ptr(light));
    glUniform1i(p->shadowOn, shadows ? 1 : 0);
    glUniform1f(p->texel, shadows ? 1.0f / static_cast<float>(env.shadowMapSize) : 0.0f);
    glUniform1i(p->texture, 0);
    glUniform1i(p->shadow, 1);
  }
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTexture_);
  glActiveTexture(GL_TEXTURE0);
  // A view that mirrors (camera.cpp: the engine's left-handed axes) turns every winding round.
  frontFace_ = glm::determinant(glm::mat3(camera.view)) < 0 ? GL_CW : GL_CCW;
  glFrontFace(frontFace_);
  const int drawn = drawScene(Pass::Lit, camera.projection * camera.view, draws, camera.eye, env.fogEnd);
  frontFace_ = GL_CCW;
  glFrontFace(GL_CCW);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  return drawn;
}

}  // namespace platform::render
