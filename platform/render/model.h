// glTF 2.0 models on the CPU: read once, posed each frame, drawn by the renderer.
//
// `loadModel(file, &error)` reads a .gltf (with its buffers and images beside it) or a .glb
// through tinygltf and keeps what the renderer draws: every triangle primitive of every mesh
// with positions, normals, texture coordinates and (skinned) joints and weights; its
// material's base colour factor and base colour texture (decoded to RGBA); the node tree; the
// skins (at most kMaxJoints joints each) and the animations' translation, rotation and scale
// channels (linear or step). Buffers and images must be embedded or plain file names beside the
// model: a URI that leaves the model's folder is refused, links resolved (a buffer that links
// to /etc/passwd too). Bad input (not glTF, an accessor that runs past its buffer, an index
// past the vertices, too many joints) gives null with one line in *error naming the file,
// never a crash.
//
// LIMITS  A hostile file is refused before it costs much (model.cpp holds the figures): an
// empty file; files (model, buffers, pictures) past 32 MB together; JSON past 4 MB or nested
// more than 64 deep, checked before tinygltf's recursive parser sees it; pictures decoded as
// the UI art is (image.h: 4096 x 4096 at most, the size read from the header before any
// decoding) and 4096 x 4096 pixels in all; accessor reads past 8M numbers together (parts that
// share one accessor count each time), 512K vertices, 256K nodes, 64K animation channels. The
// node tree is ordered in linear time. Units are the file's (metres), +y up; glTF's +z forward matches the
// engine's.
//
// POSE  `poseModel(model, time, globals)` writes each node's model-space matrix at `time`
// seconds of the first animation (looped over its length; the rest pose without one).
// `jointMatrices` turns those into a skin's joint matrices (global x inverse bind), what the
// vertex shader blends. Neither allocates.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace platform::render {

constexpr int kMaxJoints = 64;

struct ModelVertex {
  glm::vec3 position{0.0f};
  glm::vec3 normal{0, 1, 0};
  glm::vec2 uv{0, 0};
  glm::vec4 joints{0.0f};  // joint indices into the skin, as floats
  glm::vec4 weights{0.0f};
};

struct ModelImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

struct ModelPart {
  std::vector<ModelVertex> vertices;
  std::vector<uint32_t> indices;
  int node = -1;   // the node that carries the mesh (places it when not skinned)
  int skin = -1;   // -1: rigid
  glm::vec4 color{1, 1, 1, 1};
  int image = -1;  // base colour texture, into ModelData::images
};

struct ModelNode {
  std::string name;
  int parent = -1;
  glm::vec3 translation{0.0f};
  glm::quat rotation{1, 0, 0, 0};
  glm::vec3 scale{1.0f};
};

struct ModelSkin {
  std::vector<int> joints;  // node indices
  std::vector<glm::mat4> inverseBind;
};

struct ModelChannel {
  enum class Path : uint8_t { Translation, Rotation, Scale } path = Path::Translation;
  int node = -1;
  bool step = false;
  std::vector<float> times;
  std::vector<glm::vec4> values;  // xyz, or a quaternion as x, y, z, w
};

struct ModelAnimation {
  std::string name;
  float length = 0;
  std::vector<ModelChannel> channels;   // in node order
  std::vector<uint32_t> firstChannel;   // per node, and one past the last: node i's channels
};

struct ModelData {
  std::vector<ModelPart> parts;
  std::vector<ModelImage> images;
  std::vector<ModelNode> nodes;
  std::vector<int> order;  // node indices, every parent before its children
  std::vector<ModelSkin> skins;
  std::vector<ModelAnimation> animations;
  float radius = 0;  // of a sphere around the model's origin holding the rest pose
  bool animated() const { return !animations.empty(); }
};

std::shared_ptr<const ModelData> loadModel(const std::filesystem::path& file, std::string* error);

// `globals` holds one matrix per node.
void poseModel(const ModelData& model, double time, std::span<glm::mat4> globals);
// `out` holds one matrix per joint of the skin.
void jointMatrices(const ModelData& model, int skin, std::span<const glm::mat4> globals, std::span<glm::mat4> out);

}  // namespace platform::render
