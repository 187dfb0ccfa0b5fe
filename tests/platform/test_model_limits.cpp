// Hostile model files: each is refused with one error naming the file, before it costs much
// memory or time; links out of the models folder are refused once resolved. The files are made
// here, the big ones sparse or generated, so nothing large is committed.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <filesystem>
#include <string>

#include "platform/render/model.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::render::loadModel;
namespace fs = std::filesystem;

constexpr const char* kTriangle = "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA";

// One triangle in a 36-byte buffer at `uri`; `extra` is spliced into the top-level object.
std::string triangleGltf(const std::string& extra = "", const std::string& uri = kTriangle) {
  return R"({"asset": {"version": "2.0"}, "buffers": [{"uri": ")" + uri + R"(", "byteLength": 36}],
    "bufferViews": [{"buffer": 0, "byteLength": 36}],
    "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}])" +
         extra + "}";
}

void put32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }

// A .glb of `json` and a binary chunk.
std::string glb(std::string json, std::string bin) {
  while (json.size() % 4) json += ' ';
  while (bin.size() % 4) bin += '\0';
  std::string out = "glTF";
  put32(out, 2);
  put32(out, static_cast<uint32_t>(12 + 8 + json.size() + 8 + bin.size()));
  put32(out, static_cast<uint32_t>(json.size()));
  put32(out, 0x4E4F534A);
  out += json;
  put32(out, static_cast<uint32_t>(bin.size()));
  put32(out, 0x004E4942);
  return out + bin;
}

// The first bytes of a PNG whose header claims `side` x `side` pixels.
std::string pngHeader(uint32_t side) {
  std::string png = "\x89PNG\r\n\x1a\n";
  put32(png, __builtin_bswap32(13));
  png += "IHDR";
  put32(png, __builtin_bswap32(side));
  put32(png, __builtin_bswap32(side));
  png += std::string("\x08\x06\x00\x00\x00", 5);
  put32(png, 0);  // CRC: the size is refused before anything checks it
  return png + std::string(64, '\0');
}

std::string nodesGltf(int count) {
  // A chain listed leaf first, the order that made placing parents first quadratic.
  std::string nodes = R"("nodes": [{"mesh": 0})";
  for (int i = 1; i < count; ++i) nodes += R"(, {"children": [)" + std::to_string(i - 1) + "]}";
  return triangleGltf(", " + nodes + "]");
}

TEST(ModelLimits, HostileFilesAreOneErrorNamingTheFile) {
  bdtest::TempDir dir;
  const fs::path models = dir / "models";
  fs::create_directories(models);
  bdtest::writeFile(dir / "outside.bin", std::string(36, '\0'));

  const std::string deep = std::string(15000, '[') + std::string(15000, ']');
  const std::string picture = pngHeader(16384);
  const struct {
    const char* file;
    std::string text;
    const char* error;  // found in the message; empty: loads
  } cases[] = {
      {"good.gltf", triangleGltf(R"(, "nodes": [{"mesh": 0}])"), ""},
      {"empty.glb", "", "is empty"},
      {"deep.gltf", triangleGltf(R"(, "nodes": [{"mesh": 0, "extras": )" + deep + "}]"), "nests more than 64 deep"},
      {"deep.glb", glb(triangleGltf(R"(, "extras": )" + deep), ""), "nests more than 64 deep"},
      {"picture.glb",
       glb(R"({"asset": {"version": "2.0"}, "buffers": [{"byteLength": )" + std::to_string(picture.size()) +
               R"(}, {"uri": ")" + kTriangle + R"(", "byteLength": 36}],
          "bufferViews": [{"buffer": 1, "byteLength": 36}, {"buffer": 0, "byteLength": )" +
               std::to_string(picture.size()) + R"(}],
          "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"}],
          "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}], "nodes": [{"mesh": 0}],
          "images": [{"bufferView": 1, "mimeType": "image/png"}]})",
           picture),
       "exceeds the limit of 4096 x 4096"},
      {"huge.gltf",
       R"({"asset": {"version": "2.0"}, "buffers": [{"uri": "huge.bin", "byteLength": 12000000000}],
          "bufferViews": [{"buffer": 0, "byteLength": 12000000000}],
          "accessors": [{"bufferView": 0, "componentType": 5126, "count": 1000000000, "type": "VEC3"}],
          "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}], "nodes": [{"mesh": 0}]})",
       "huge.bin takes the model past 32 MB of files"},
      {"linked.gltf", triangleGltf(R"(, "nodes": [{"mesh": 0}])", "link.bin"),
       "outside the model's folder"},
      {"nodes.gltf", nodesGltf(100000), ""},
  };
  // A sparse file past the cap: no disk and no memory spent unless something reads it.
  { std::ofstream(models / "huge.bin"); }
  fs::resize_file(models / "huge.bin", 40ull << 20);
  fs::create_symlink(dir / "outside.bin", models / "link.bin");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    bdtest::writeFile(models / c.file, c.text);
    std::string error;
    const auto model = loadModel(models / c.file, &error);
    if (!*c.error) {
      ASSERT_TRUE(model) << error;
      EXPECT_EQ(model->parts[0].vertices.size(), 3u);
      continue;
    }
    EXPECT_FALSE(model);
    EXPECT_EQ(error.rfind(std::string(c.file) + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
  }
}

// A model file that is itself a link out of its folder is refused, not read.
TEST(ModelLimits, AModelLinkedOutOfItsFolderIsRefused) {
  bdtest::TempDir dir;
  fs::create_directories(dir / "models");
  bdtest::writeFile(dir / "elsewhere.gltf", triangleGltf(R"(, "nodes": [{"mesh": 0}])"));
  fs::create_symlink(dir / "elsewhere.gltf", dir / "models" / "bus.gltf");
  std::string error;
  EXPECT_FALSE(loadModel(dir / "models" / "bus.gltf", &error));
  EXPECT_EQ(error, "bus.gltf: it leads outside its folder");
}

}  // namespace
