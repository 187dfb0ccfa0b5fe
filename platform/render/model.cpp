/*
 * Turns a glTF file into a ModelData and poses it for drawing. loadModel reads the file under the
 * caps held in ModelFiles, checks its JSON, then lets tinygltf parse it with callbacks that draw
 * on the same caps. convert then copies nodes, skins, parts, pictures and animations in that
 * order, pulling numbers out of the buffers through one bounds-checked Reader. At run time
 * poseModel fills one global matrix per node, and jointMatrices combines those with a skin's bind
 * matrices, so it has to run after poseModel.
 */
#include "platform/render/model.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <span>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/assets.h"
#include "platform/render/image.h"

namespace platform::render {

namespace {

namespace fs = std::filesystem;

// ---- file access: nothing outside the model's folder, nothing past the caps ---------------

// What one model may take: the files it reads (the model and the buffers and pictures beside
// it), the JSON it parses, the pixels it decodes and the numbers and vertices it keeps. A real
// model is a few tens of KB; these hold a hostile one well under 200 MB.
constexpr uint64_t kMaxModelBytes = 32ull << 20;
constexpr uint64_t kMaxJsonBytes = 4ull << 20;
constexpr size_t kMaxJsonDepth = 64;
constexpr uint64_t kMaxModelPixels = 4096ull * 4096ull;  // in all its pictures, as one UI picture
// That is 8,388,608 numbers, or 32 MB when held as 4-byte floats or integers.
constexpr size_t kMaxNumbers = 1u << 23;  // read out of accessors, by all parts, skins and keys
constexpr size_t kMaxVertices = 1u << 19;
constexpr size_t kMaxNodes = 1u << 18, kMaxChannels = 1u << 16;

// The folder the model may read from and what is left of its caps; tinygltf's callbacks get it
// as their user data.
struct ModelFiles {
  fs::path root;  // the model's folder, links resolved
  // Shared by the model file and everything it pulls in: a 30 MB .glb leaves 2 MB for the buffers
  // and pictures beside it.
  uint64_t bytesLeft = kMaxModelBytes;
  uint64_t pixelsLeft = kMaxModelPixels;
  // Works on the path's text first: with root /m/a, the path /m/a/../b.bin normalises to /m/b.bin
  // and becomes ../b.bin relative to the root. resolveInside then decides, and an empty answer
  // counts as outside.
  bool inside(const std::string& path) const {
    return !assets::resolveInside(root, fs::path(path).lexically_normal().lexically_relative(root)).empty();
  }
  // The whole regular file at `path`, within what is left of the byte cap.
  bool read(const std::string& path, std::vector<unsigned char>& out, std::string& why) {
    std::error_code ec;
    // The comma operator sets the reason and then returns false, so each refusal stays one
    // statement.
    if (!fs::is_regular_file(path, ec)) return why = "cannot read " + path, false;
    const uint64_t size = fs::file_size(path, ec);
    if (ec) return why = "cannot read " + path, false;
    if (size == 0) return why = fs::path(path).filename().string() + " is empty", false;
    // Compared before the buffer is resized, so a file over the cap costs no memory.
    if (size > bytesLeft)
      return why = fs::path(path).filename().string() + " takes the model past " + std::to_string(kMaxModelBytes >> 20) +
                   " MB of files",
             false;
    std::ifstream in(path, std::ios::binary);
    out.resize(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size)))
      return why = "cannot read " + path, false;
    // Charged once the bytes are in; a failed read leaves the budget as it was.
    bytesLeft -= size;
    return true;
  }
};

// A path outside the folder "exists", so that the read refuses it with a message saying why.
bool fileExists(const std::string& path, void* files) {
  return !static_cast<ModelFiles*>(files)->inside(path) || fs::is_regular_file(path);
}
// Hands the path back unchanged, with no home folder or variable expansion, so the path that was
// checked is the one that gets opened.
std::string expandPath(const std::string& path, void*) { return path; }
// Checks the folder before touching the file, then reads under the byte cap. The reason is
// appended to tinygltf's error text, which loadModel passes on to its caller.
bool readWholeFile(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
  auto* files = static_cast<ModelFiles*>(user);
  std::string why;
  if (!files->inside(path)) why = "the file " + path + " is outside the model's folder";
  else if (files->read(path, *out, why)) return true;
  if (err) *err += why;
  return false;
}
bool refuseWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err) *err += "models are read only";
  return false;
}

// Pictures decode as the UI art does (image.h's limits), within the model's pixel cap.
bool loadImage(tinygltf::Image* image, const int index, std::string* err, std::string*, int, int,
               const unsigned char* bytes, int size, void* user) {
  auto* files = static_cast<ModelFiles*>(user);
  std::string why;
  // A negative size would turn into a huge unsigned one, so it becomes an empty span, which the
  // header check then judges.
  const std::span<const uint8_t> data(bytes, size > 0 ? static_cast<size_t>(size) : 0);
  // The header comes first because it gives the pixel count without decoding, so the model's
  // remaining pixel budget can refuse a picture before its memory is allocated.
  const auto header = readImageSize(data, &why);
  // The budget is 16,777,216 pixels over all pictures: two of 4096 x 2048 use it up, and a third
  // of any size is refused although it passes the limits for a single picture.
  if (header && uint64_t(header->width) * uint64_t(header->height) > files->pixelsLeft)
    why = "its pictures hold more than " + std::to_string(kMaxModelPixels) + " pixels";
  // Decodes when the header was read and no reason was recorded. This relies on readImageSize
  // leaving the text empty on success.
  auto decoded = header && why.empty() ? decodeImage(data, &why) : std::nullopt;
  if (!decoded) {
    if (err) *err += "image " + std::to_string(index) + ": " + why;
    return false;
  }
  files->pixelsLeft -= uint64_t(decoded->width) * uint64_t(decoded->height);
  image->width = decoded->width;
  image->height = decoded->height;
  // Four channels of 8 bits is what convert tests for before it takes the pixels over.
  image->component = 4;
  image->bits = 8;
  image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
  image->image = std::move(decoded->rgba);
  return true;
}

// The JSON part of a .glb (its first chunk), or the whole of a .gltf.
std::string_view jsonPart(const std::vector<unsigned char>& bytes, bool binary) {
  const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!binary) return all;
  uint32_t length = 0;
  // A .glb opens with a 12-byte header, then the first chunk's length at byte 12, its type at 16
  // and its content from 20. Anything shorter, or without the magic word, gives an empty view.
  if (bytes.size() < 20 || all.substr(0, 4) != "glTF") return {};
  std::memcpy(&length, bytes.data() + 12, 4);
  // substr cuts the claimed length down to the bytes present, so an overlong claim cannot reach
  // past the file.
  return all.substr(20, length);
}

// ---- accessors, bounds-checked -----------------------------------------------------------

class Reader {
 public:
  explicit Reader(const tinygltf::Model& m) : m_(m) {}
  // Holds the reason after a read returned false; a later success does not clear it.
  std::string error;
  // Shared by all parts of the model, since convert uses one Reader throughout; readPart takes
  // from it.
  size_t verticesLeft = kMaxVertices;

  // The accessor's elements as floats (normalised integers scaled to 0..1), `width` per
  // element; false (with error) when it is malformed or of another shape.
  bool floats(int index, int width, std::vector<float>& out) {
    const uint8_t* base = nullptr;
    size_t stride = 0, count = 0;
    const tinygltf::Accessor* a = view(index, width, base, stride, count);
    if (!a) return false;
    // view has already checked the count against the buffer and the number budget, so this
    // allocation is bounded.
    out.resize(count * static_cast<size_t>(width));
    for (size_t i = 0; i < count; ++i)
      for (int c = 0; c < width; ++c) out[i * width + c] = component(*a, base + i * stride, c);
    return true;
  }
  // Like floats but keeps whole numbers, for joint numbers and indices, where a large 32-bit value
  // would lose digits as a float.
  bool integers(int index, int width, std::vector<uint32_t>& out) {
    const uint8_t* base = nullptr;
    size_t stride = 0, count = 0;
    const tinygltf::Accessor* a = view(index, width, base, stride, count);
    if (!a) return false;
    out.resize(count * static_cast<size_t>(width));
    const size_t size = componentSize(a->componentType);
    for (size_t i = 0; i < count; ++i)
      for (int c = 0; c < width; ++c) out[i * width + c] = integer(*a, base + i * stride + c * size);
    return true;
  }

 private:
  static size_t componentSize(int type) {
    switch (type) {
      case TINYGLTF_COMPONENT_TYPE_BYTE:
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
      case TINYGLTF_COMPONENT_TYPE_SHORT:
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
      case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
      // Zero marks a component type the reader does not take; view turns it into an error before
      // anything divides or steps by it.
      default: return 0;
    }
  }
  static uint32_t integer(const tinygltf::Accessor& a, const uint8_t* p) {
    switch (a.componentType) {
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return *p;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t v;
        // Copied rather than read through a cast pointer, since an element may start at an address
        // not aligned for its type.
        std::memcpy(&v, p, 2);
        return v;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
      }
      default: return 0;
    }
  }
  static float component(const tinygltf::Accessor& a, const uint8_t* element, int c) {
    const uint8_t* p = element + c * componentSize(a.componentType);
    if (a.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) {
      float v;
      std::memcpy(&v, p, 4);
      // Infinities and NaN become 0 here, so they cannot spread into the bounding radius, the
      // poses or the key search, where a NaN breaks every comparison.
      return std::isfinite(v) ? v : 0.0f;
    }
    // A normalised byte of 255 becomes 1.0 and 51 becomes 0.2; without the flag the number is kept
    // as it is, so 51 stays 51.
    if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) return a.normalized ? *p / 255.0f : *p;
    if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return a.normalized ? v / 65535.0f : v;
    }
    return 0.0f;
  }
  // Resolves accessor, buffer view and buffer in turn, checking each index before it is used. On
  // success base, stride and count describe elements that lie wholly inside the buffer view; on
  // null they mean nothing.
  const tinygltf::Accessor* view(int index, int width, const uint8_t*& base, size_t& stride, size_t& count) {
    if (index < 0 || static_cast<size_t>(index) >= m_.accessors.size()) return fail("an accessor index is out of range");
    const tinygltf::Accessor& a = m_.accessors[static_cast<size_t>(index)];
    const int components = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type));
    const size_t size = componentSize(a.componentType);
    if (components != width || size == 0) return fail("accessor " + std::to_string(index) + " has an unexpected type");
    if (a.sparse.isSparse) return fail("accessor " + std::to_string(index) + " is sparse, which is not supported");
    if (a.bufferView < 0 || static_cast<size_t>(a.bufferView) >= m_.bufferViews.size())
      return fail("accessor " + std::to_string(index) + " has no buffer view");
    const tinygltf::BufferView& v = m_.bufferViews[static_cast<size_t>(a.bufferView)];
    if (v.buffer < 0 || static_cast<size_t>(v.buffer) >= m_.buffers.size())
      return fail("buffer view " + std::to_string(a.bufferView) + " has no buffer");
    const std::vector<unsigned char>& data = m_.buffers[static_cast<size_t>(v.buffer)].data;
    const size_t element = size * static_cast<size_t>(components);
    // A stride of 0 means the elements are packed: three floats then step by 12 bytes.
    stride = v.byteStride ? v.byteStride : element;
    count = a.count;
    const size_t start = v.byteOffset + a.byteOffset;
    const size_t viewEnd = v.byteOffset + v.byteLength;
    // Dividing first keeps a huge count from overflowing the product in the last test. With 36
    // bytes of packed 12-byte elements, count 3 ends at 2 * 12 + 12 = 36 and passes; count 4 gets
    // through the division (3 is not above 3) but ends at 48 and fails. An empty accessor skips
    // these tests, as nothing is read from it.
    if (stride < element || viewEnd > data.size() ||
        (count > 0 && (start > viewEnd || (count - 1) > (viewEnd - start) / stride ||
                       start + (count - 1) * stride + element > viewEnd)))
      return fail("accessor " + std::to_string(index) + " runs past its buffer");
    // Many parts may read one accessor: what all reads make together is capped.
    if (count * static_cast<size_t>(components) > numbersLeft_)
      return fail("accessor " + std::to_string(index) + " takes the model past " + std::to_string(kMaxNumbers) + " numbers");
    // Charged per read, not per accessor: two parts that share 30,000 numbers spend 60,000.
    numbersLeft_ -= count * static_cast<size_t>(components);
    base = data.data() + start;
    return &a;
  }
  // Returns null so that view can record the reason and leave in one statement.
  const tinygltf::Accessor* fail(std::string why) {
    error = std::move(why);
    return nullptr;
  }
  // The model must outlive the Reader. convert moves picture pixels out of that same model
  // meanwhile, but leaves the buffers read here in place.
  const tinygltf::Model& m_;
  size_t numbersLeft_ = kMaxNumbers;
};

// An absent attribute gives -1, which view refuses as an index. That makes POSITION compulsory,
// while the optional attributes are tested for >= 0 before they are read.
int attribute(const tinygltf::Primitive& p, const char* name) {
  auto it = p.attributes.find(name);
  return it == p.attributes.end() ? -1 : it->second;
}

// Fills the part's vertices, indices, colour and picture number; convert sets its node and skin
// afterwards. False leaves the reason in the Reader.
bool readPart(Reader& r, const tinygltf::Model& m, const tinygltf::Primitive& p, ModelPart& part) {
  std::vector<float> positions, normals, uvs, weights;
  std::vector<uint32_t> joints;
  if (!r.floats(attribute(p, "POSITION"), 3, positions)) return false;
  const size_t n = positions.size() / 3;
  if (n > r.verticesLeft) {
    r.error = "the model has more than " + std::to_string(kMaxVertices) + " vertices";
    return false;
  }
  r.verticesLeft -= n;
  // The loop below indexes every array by the position's number, so each one present must hold
  // exactly n elements.
  const auto sameCount = [&](const std::vector<float>& v, size_t width, const char* what) {
    if (v.size() == n * width) return true;
    r.error = std::string(what) + " has a different count from the positions";
    return false;
  };
  if (attribute(p, "NORMAL") >= 0 && (!r.floats(attribute(p, "NORMAL"), 3, normals) || !sameCount(normals, 3, "NORMAL")))
    return false;
  if (attribute(p, "TEXCOORD_0") >= 0 &&
      (!r.floats(attribute(p, "TEXCOORD_0"), 2, uvs) || !sameCount(uvs, 2, "TEXCOORD_0")))
    return false;
  // Joints and weights mean nothing without each other, so a part with just one of them is read as
  // unskinned.
  const bool skinned = attribute(p, "JOINTS_0") >= 0 && attribute(p, "WEIGHTS_0") >= 0;
  if (skinned) {
    if (!r.integers(attribute(p, "JOINTS_0"), 4, joints) || !r.floats(attribute(p, "WEIGHTS_0"), 4, weights) ||
        !sameCount(weights, 4, "WEIGHTS_0"))
      return false;
    if (joints.size() != n * 4) {
      r.error = "JOINTS_0 has a different count from the positions";
      return false;
    }
  }
  part.vertices.resize(n);
  for (size_t i = 0; i < n; ++i) {
    ModelVertex& v = part.vertices[i];
    v.position = {positions[i * 3], positions[i * 3 + 1], positions[i * 3 + 2]};
    if (!normals.empty()) v.normal = {normals[i * 3], normals[i * 3 + 1], normals[i * 3 + 2]};
    if (!uvs.empty()) v.uv = {uvs[i * 2], uvs[i * 2 + 1]};
    if (skinned) {
      v.joints = {joints[i * 4], joints[i * 4 + 1], joints[i * 4 + 2], joints[i * 4 + 3]};
      v.weights = {weights[i * 4], weights[i * 4 + 1], weights[i * 4 + 2], weights[i * 4 + 3]};
    }
  }
  if (p.indices >= 0) {
    if (!r.integers(p.indices, 1, part.indices)) return false;
  } else {
    // Without indices the vertices are taken in their stored order, as 0, 1, 2 and so on.
    part.indices.resize(n);
    for (size_t i = 0; i < n; ++i) part.indices[i] = static_cast<uint32_t>(i);
  }
  // Checked here once, so that later users can look up vertices by index without testing again.
  for (uint32_t i : part.indices)
    if (i >= n) {
      r.error = "an index points past the vertices";
      return false;
    }
  // Drops a last triangle that is incomplete: 8 indices become 6.
  part.indices.resize(part.indices.size() / 3 * 3);
  if (p.material >= 0 && static_cast<size_t>(p.material) < m.materials.size()) {
    const auto& pbr = m.materials[static_cast<size_t>(p.material)].pbrMetallicRoughness;
    if (pbr.baseColorFactor.size() == 4)
      part.color = {pbr.baseColorFactor[0], pbr.baseColorFactor[1], pbr.baseColorFactor[2], pbr.baseColorFactor[3]};
    const int t = pbr.baseColorTexture.index;
    // This is the picture's number, not the texture's. It may still point at a missing or empty
    // picture until convert has read the images and resets such parts to -1.
    if (t >= 0 && static_cast<size_t>(t) < m.textures.size()) part.image = m.textures[static_cast<size_t>(t)].source;
  }
  return true;
}

// A node's transform while it is posed.
struct Pose {
  glm::vec3 translation;
  glm::quat rotation;
  glm::vec3 scale;
  int parent;
};

template <class T>
glm::mat4 localMatrix(const T& n) {
  // Read from right to left: a point is scaled, then turned, then moved, so the translation is not
  // itself scaled or turned by its own node.
  return glm::translate(glm::mat4(1.0f), n.translation) * glm::mat4_cast(n.rotation) * glm::scale(glm::mat4(1.0f), n.scale);
}

// Returns an empty string on success and the reason otherwise, with the output then partly filled.
// The steps depend on each other: parts check their joints against the skins, and the radius at
// the end needs the node order and the animations. The model is not const because its pixels are
// moved out.
std::string convert(tinygltf::Model& m, ModelData& out) {
  if (m.nodes.size() > kMaxNodes) return std::to_string(m.nodes.size()) + " nodes; at most " + std::to_string(kMaxNodes);
  Reader r(m);
  out.nodes.resize(m.nodes.size());
  for (size_t i = 0; i < m.nodes.size(); ++i) {
    const tinygltf::Node& src = m.nodes[i];
    ModelNode& n = out.nodes[i];
    n.name = src.name;
    if (src.matrix.size() == 16) {
      // A node given by its matrix: split into the parts animation works on.
      glm::mat4 mat = glm::make_mat4(src.matrix.data());
      n.translation = glm::vec3(mat[3]);
      n.scale = {glm::length(glm::vec3(mat[0])), glm::length(glm::vec3(mat[1])), glm::length(glm::vec3(mat[2]))};
      // The scale is each column's length, and dividing by it leaves a pure rotation: a column (0,
      // 2, 0) gives scale 2 and (0, 1, 0). A column of length 0 is divided by 1, which avoids NaN.
      for (int c = 0; c < 3; ++c) mat[c] /= n.scale[c] > 0 ? n.scale[c] : 1.0f;
      n.rotation = glm::quat_cast(glm::mat3(mat));
    } else {
      if (src.translation.size() == 3) n.translation = {src.translation[0], src.translation[1], src.translation[2]};
      // glTF stores x, y, z, w while glm's constructor takes w first, hence the order 3, 0, 1, 2.
      if (src.rotation.size() == 4)
        n.rotation = glm::normalize(glm::quat(float(src.rotation[3]), float(src.rotation[0]), float(src.rotation[1]),
                                              float(src.rotation[2])));
      if (src.scale.size() == 3) n.scale = {src.scale[0], src.scale[1], src.scale[2]};
    }
    for (int c : src.children) {
      // A child that already has a parent is refused, including one listed twice, so the nodes can
      // form nothing but trees and closed loops.
      if (c < 0 || static_cast<size_t>(c) >= m.nodes.size() || out.nodes[static_cast<size_t>(c)].parent >= 0 ||
          static_cast<size_t>(c) == i)
        return "node " + std::to_string(i) + " has a bad child";
      out.nodes[static_cast<size_t>(c)].parent = static_cast<int>(i);
    }
  }
  // Parents first: each root, then breadth first below it. A node in a cycle is never reached
  // from a root, which is an error.
  for (size_t i = 0; i < out.nodes.size(); ++i)
    if (out.nodes[i].parent < 0) out.order.push_back(static_cast<int>(i));
  // The list grows while it is walked. It ends because each node has at most one parent and so is
  // added at most once. With root 0 and nodes 1 and 2 as each other's child, the order holds 1 of
  // 3 nodes and the test below fails.
  for (size_t next = 0; next < out.order.size(); ++next)
    for (int c : m.nodes[static_cast<size_t>(out.order[next])].children) out.order.push_back(c);
  if (out.order.size() != out.nodes.size()) return "the node tree has a cycle";

  for (const tinygltf::Skin& s : m.skins) {
    ModelSkin skin;
    if (s.joints.size() > static_cast<size_t>(kMaxJoints))
      return "a skin has " + std::to_string(s.joints.size()) + " joints; at most " + std::to_string(kMaxJoints);
    for (int j : s.joints) {
      if (j < 0 || static_cast<size_t>(j) >= m.nodes.size()) return "a skin names a missing joint node";
      skin.joints.push_back(j);
    }
    // Identity stands in when the file gives no inverse bind matrices, which is glTF's own
    // default.
    skin.inverseBind.assign(skin.joints.size(), glm::mat4(1.0f));
    if (s.inverseBindMatrices >= 0) {
      std::vector<float> mats;
      if (!r.floats(s.inverseBindMatrices, 16, mats)) return r.error;
      if (mats.size() != skin.joints.size() * 16) return "a skin's inverse bind matrices do not match its joints";
      for (size_t j = 0; j < skin.joints.size(); ++j) skin.inverseBind[j] = glm::make_mat4(&mats[j * 16]);
    }
    out.skins.push_back(std::move(skin));
  }

  for (size_t i = 0; i < m.nodes.size(); ++i) {
    const tinygltf::Node& src = m.nodes[i];
    // Each node that names a mesh gets its own copy of the parts, and each copy counts against the
    // vertex and number caps.
    if (src.mesh < 0) continue;
    if (static_cast<size_t>(src.mesh) >= m.meshes.size()) return "node " + std::to_string(i) + " names a missing mesh";
    // Every skin of the file was kept at its own number, so the index carries over. One that is
    // out of range leaves the part unskinned rather than failing the model.
    const int skin = src.skin >= 0 && static_cast<size_t>(src.skin) < out.skins.size() ? src.skin : -1;
    for (const tinygltf::Primitive& p : m.meshes[static_cast<size_t>(src.mesh)].primitives) {
      if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1) continue;  // points and lines are not drawn
      ModelPart part;
      if (!readPart(r, m, p, part)) return "mesh " + std::to_string(src.mesh) + ": " + r.error;
      part.node = static_cast<int>(i);
      // The first vertex speaks for the whole part: if its weights are all zero, the part is
      // placed by its node instead of by joints.
      part.skin = part.vertices.empty() || part.vertices[0].weights == glm::vec4(0.0f) ? -1 : skin;
      if (part.skin >= 0) {
        // All four joint numbers are checked, even those with zero weight, so a lookup into the
        // skin's matrices stays in range. With 20 joints, 19 passes and 20 is refused.
        const auto joints = static_cast<float>(out.skins[static_cast<size_t>(skin)].joints.size());
        for (const ModelVertex& v : part.vertices)
          if (v.joints.x >= joints || v.joints.y >= joints || v.joints.z >= joints || v.joints.w >= joints)
            return "mesh " + std::to_string(src.mesh) + ": a vertex names a joint its skin does not have";
      }
      out.parts.push_back(std::move(part));
    }
  }
  if (out.parts.empty()) return "it has no triangles to draw";

  for (tinygltf::Image& img : m.images) {
    ModelImage image;
    // loadImage decoded every picture to RGBA.
    if (img.width > 0 && img.height > 0 && img.component == 4 && img.bits == 8 &&
        img.image.size() == static_cast<size_t>(img.width) * img.height * 4) {
      image.width = img.width;
      image.height = img.height;
      image.rgba = std::move(img.image);
    }
    // An empty entry is still added, so the pictures keep the numbers that the parts refer to.
    out.images.push_back(std::move(image));  // an image it could not decode draws untextured
  }
  for (ModelPart& part : out.parts)
    if (part.image >= static_cast<int>(out.images.size()) || (part.image >= 0 && out.images[part.image].rgba.empty()))
      part.image = -1;

  // Counts over all animations together, so many small ones cannot get past the cap.
  size_t channels = 0;
  for (const tinygltf::Animation& a : m.animations) {
    ModelAnimation anim;
    anim.name = a.name;
    for (const tinygltf::AnimationChannel& c : a.channels) {
      ModelChannel ch;
      if (c.target_path == "translation") ch.path = ModelChannel::Path::Translation;
      else if (c.target_path == "rotation") ch.path = ModelChannel::Path::Rotation;
      else if (c.target_path == "scale") ch.path = ModelChannel::Path::Scale;
      else continue;  // morph weights are not drawn
      if (c.target_node < 0 || static_cast<size_t>(c.target_node) >= m.nodes.size() || c.sampler < 0 ||
          static_cast<size_t>(c.sampler) >= a.samplers.size())
        return "animation \"" + a.name + "\" has a bad channel";
      const tinygltf::AnimationSampler& s = a.samplers[static_cast<size_t>(c.sampler)];
      ch.node = c.target_node;
      ch.step = s.interpolation == "STEP";
      const int width = ch.path == ModelChannel::Path::Rotation ? 4 : 3;
      std::vector<float> values;
      if (!r.floats(s.input, 1, ch.times) || !r.floats(s.output, width, values))
        return "animation \"" + a.name + "\": " + r.error;
      // Cubic splines carry tangents around each value: keep the values only.
      const size_t stride = s.interpolation == "CUBICSPLINE" ? 3 : 1;
      // A cubic spline stores three entries per key, so 2 translation keys need 2 * 3 * 3 = 18
      // floats, against 6 for the other modes.
      if (ch.times.empty() || values.size() != ch.times.size() * width * stride)
        return "animation \"" + a.name + "\" has keys and values that do not match";
      for (size_t k = 0; k < ch.times.size(); ++k) {
        // Each cubic key holds in-tangent, value, out-tangent, and the 1 picks the middle one. For
        // translation key 1 the value starts at (1 * 3 + 1) * 3 = 12; without tangents it starts
        // at 3.
        const float* v = &values[(k * stride + (stride == 3 ? 1 : 0)) * width];
        ch.values.emplace_back(v[0], v[1], v[2], width == 4 ? v[3] : 0.0f);
        // poseModel finds keys by binary search, which needs them in ascending order. Equal times
        // are allowed.
        if (k > 0 && ch.times[k] < ch.times[k - 1]) return "animation \"" + a.name + "\" has keys out of order";
      }
      anim.length = std::max(anim.length, ch.times.back());
      if (++channels > kMaxChannels) return "more than " + std::to_string(kMaxChannels) + " animation channels";
      anim.channels.push_back(std::move(ch));
    }
    // A skipped animation takes no slot, so each one that is kept has at least one channel.
    if (anim.channels.empty()) continue;
    // Each node's channels side by side, so posing a node looks at its own only.
    std::stable_sort(anim.channels.begin(), anim.channels.end(),
                     [](const ModelChannel& a, const ModelChannel& b) { return a.node < b.node; });
    // One entry more than there are nodes, so node i's channels run from entry i up to entry i + 1
    // without a special case for the last node.
    anim.firstChannel.assign(out.nodes.size() + 1, 0);
    for (const ModelChannel& c : anim.channels) ++anim.firstChannel[static_cast<size_t>(c.node) + 1];
    // Turns counts into starts. With 3 nodes and channels on nodes 0, 0 and 2, the counts 0, 2, 0,
    // 1 become 0, 2, 2, 3: node 1 has the empty range 2 to 2, and node 2 has 2 to 3.
    for (size_t i = 1; i < anim.firstChannel.size(); ++i) anim.firstChannel[i] += anim.firstChannel[i - 1];
    out.animations.push_back(std::move(anim));
  }

  std::vector<glm::mat4> globals(out.nodes.size());
  // Time 0 of the first animation, if there is one, so the radius is measured on that pose.
  poseModel(out, 0.0, globals);
  for (const ModelPart& part : out.parts) {
    // A skinned part is measured by its vertices as stored, since its joints, not its node, place
    // it.
    const glm::mat4 place = part.skin >= 0 ? glm::mat4(1.0f) : globals[static_cast<size_t>(part.node)];
    for (const ModelVertex& v : part.vertices)
      out.radius = std::max(out.radius, glm::length(glm::vec3(place * glm::vec4(v.position, 1.0f))));
  }
  // Animation may reach a little past the rest pose.
  out.radius *= out.animated() ? 1.25f : 1.0f;
  return {};
}

}  // namespace

// Gives null on failure, with the file's name and the reason in the error text if one was passed;
// on success that text is left untouched.
std::shared_ptr<const ModelData> loadModel(const fs::path& file, std::string* error) {
  const auto fail = [&](const std::string& why) -> std::shared_ptr<const ModelData> {
    if (error) *error = file.filename().string() + ": " + why;
    return nullptr;
  };
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return fail("not found");
  // Made absolute so that the parent folder is never an empty path and can be compared with the
  // root.
  const fs::path path = fs::absolute(file, ec).lexically_normal();
  ModelFiles files{fs::weakly_canonical(path.parent_path(), ec)};
  std::vector<unsigned char> bytes;
  std::string why;
  // The model file itself has to pass the same test as the files it names.
  if (!files.inside(path.string())) return fail("it leads outside its folder");
  if (!files.read(path.string(), bytes, why)) return fail(why);
  // The JSON is checked before tinygltf's recursive parser sees it.
  const bool binary = file.extension() == ".glb";
  const std::string_view json = jsonPart(bytes, binary);
  // The size is tested first, which bounds the text that the depth count has to scan.
  if (json.size() > kMaxJsonBytes) return fail("its JSON is larger than " + std::to_string(kMaxJsonBytes >> 20) + " MB");
  if (assets::jsonDepth(json) > kMaxJsonDepth) return fail("its JSON nests more than " + std::to_string(kMaxJsonDepth) + " deep");

  tinygltf::TinyGLTF loader;
  // The callbacks keep a pointer to the local budget, which therefore has to outlive the load.
  // Both this and the image loader must be set before loading starts.
  loader.SetFsCallbacks({fileExists, expandPath, readWholeFile, refuseWrite, &files});
  loader.SetImageLoader(loadImage, &files);
  tinygltf::Model model;
  std::string err, warn;
  bool ok = false;
  try {
    // tinygltf looks for buffers and pictures with relative names below this folder.
    const std::string base = path.parent_path().string();
    ok = binary ? loader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(), static_cast<unsigned>(bytes.size()), base)
                : loader.LoadASCIIFromString(&model, &err, &warn, reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<unsigned>(bytes.size()), base);
  } catch (const std::exception& e) {  // tinygltf indexes with at() in places
    ok = false;
    err = e.what();
  }
  // Swapping with an empty vector gives the memory back, which clear() need not do, before convert
  // makes its own copies. The JSON view is dead from here on.
  std::vector<unsigned char>().swap(bytes);
  if (!ok) {
    while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
    return fail("not a glTF 2.0 model (" + (err.empty() ? std::string("unreadable") : err) + ")");
  }
  auto data = std::make_shared<ModelData>();
  if (std::string problem = convert(model, *data); !problem.empty()) return fail(problem);
  return data;
}

// Plays the first animation, or gives the rest pose if there is none. The span needs an entry for
// every node and is indexed by node number, not by place in the order.
void poseModel(const ModelData& model, double time, std::span<glm::mat4> globals) {
  const ModelAnimation* anim = model.animations.empty() ? nullptr : &model.animations.front();
  float t = 0;
  // Loops the animation: with length 2, time 5 gives 1, and a time of exactly 2 gives 0. Negative
  // times hold the start. The remainder is taken in double, so a long running time keeps its
  // precision.
  if (anim && anim->length > 0) t = static_cast<float>(std::fmod(std::max(time, 0.0), double(anim->length)));
  // Parents come first in this order, so a parent's global matrix is already this frame's when its
  // child multiplies by it.
  for (int index : model.order) {
    // The pose only: copying the node's name would allocate every frame.
    const ModelNode& rest = model.nodes[static_cast<size_t>(index)];
    Pose n{rest.translation, rest.rotation, rest.scale, rest.parent};
    if (anim)
      for (uint32_t ci = anim->firstChannel[static_cast<size_t>(index)]; ci < anim->firstChannel[static_cast<size_t>(index) + 1];
           ++ci) {
        // A channel replaces its part of the rest pose outright. If two channels drive the same
        // part of one node, the later wins, and the stable sort keeps them in file order.
        const ModelChannel& c = anim->channels[ci];
        // The key at or before t, and how far t is towards the next one.
        const auto next = std::upper_bound(c.times.begin(), c.times.end(), t);
        // b is the first key after t and a the one before it. With keys at 0, 1, 2 and t = 1.5, b
        // is 2, a is 1 and k becomes 0.5. Before the first key both are 0, which holds that key.
        const size_t b = next == c.times.end() ? c.times.size() - 1 : static_cast<size_t>(next - c.times.begin());
        const size_t a = b > 0 ? b - 1 : 0;
        float k = 0;
        // Two keys at the same time would divide by zero, so k then stays 0.
        if (!c.step && b != a && c.times[b] > c.times[a]) k = std::clamp((t - c.times[a]) / (c.times[b] - c.times[a]), 0.0f, 1.0f);
        // A stepped channel holds key a until b is reached. Past the last key, which happens when
        // another channel runs longer, k = 1 picks b, the last key, in either mode.
        if (c.step || next == c.times.end()) k = next == c.times.end() ? 1.0f : 0.0f;
        const glm::vec4 va = c.values[a], vb = c.values[b];
        switch (c.path) {
          case ModelChannel::Path::Translation: n.translation = glm::mix(glm::vec3(va), glm::vec3(vb), k); break;
          case ModelChannel::Path::Scale: n.scale = glm::mix(glm::vec3(va), glm::vec3(vb), k); break;
          case ModelChannel::Path::Rotation:
            // The keys hold x, y, z, w, so w is moved to the front for glm. Interpolating along
            // the arc and normalising keeps the result a pure rotation.
            n.rotation = glm::normalize(glm::slerp(glm::quat(va.w, va.x, va.y, va.z), glm::quat(vb.w, vb.x, vb.y, vb.z), k));
            break;
        }
      }
    const glm::mat4 local = localMatrix(n);
    globals[static_cast<size_t>(index)] = n.parent >= 0 ? globals[static_cast<size_t>(n.parent)] * local : local;
  }
}

// Expects the globals that poseModel filled for this same model and a valid skin number, so not
// the -1 of an unskinned part. If the output is shorter than the skin, the rest of the joints are
// left out; if longer, its extra entries stay as they were.
void jointMatrices(const ModelData& model, int skin, std::span<const glm::mat4> globals, std::span<glm::mat4> out) {
  const ModelSkin& s = model.skins[static_cast<size_t>(skin)];
  // Read from right to left: the inverse bind matrix takes a vertex into the joint's own space,
  // and the joint's global matrix carries it to the posed place. A joint still in its bind pose
  // gives the identity.
  for (size_t j = 0; j < s.joints.size() && j < out.size(); ++j)
    out[j] = globals[static_cast<size_t>(s.joints[j])] * s.inverseBind[j];
}

}  // namespace platform::render
