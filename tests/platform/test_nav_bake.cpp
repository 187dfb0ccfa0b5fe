// The baked navigation mesh beside a scene: used when fresh, rebuilt (one log line) when
// missing, stale or damaged, baked on a worker when asked, and written by --bake-navmesh.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include "tests/platform/nav_fixtures.h"
#include "tests/support/run_binary.h"

namespace {

namespace fs = std::filesystem;
using platform::nav::NavMeshAgent;

// Gives an empty string for a file that cannot be opened, so callers that need the difference
// check for existence themselves.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
// The stream is a temporary and closes at the end of the statement, so the bytes are in the file
// before the next read.
void writeAll(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}
// Bakes the committed file beside the scene as --bake-navmesh does, with an empty cache.
void bakeCommitted(const navtest::NavAssets& a, const std::string& scene) {
  // Loading already bakes a mesh into the cache when none is committed. bakeScene then writes the
  // one beside the scene, and the cache is removed so that a later engine can only find the
  // committed file.
  navtest::NavEngine e(a);
  e.load(scene);
  ASSERT_TRUE(e.nav.bakeScene(e.scene()).ok);
  fs::remove_all(a.data.path() / "cache");
}

// The file's header (40 bytes), the mesh parameters (32) and tile 0's x, y and size (12) come
// before tile 0's Detour header; the payload's checksum (FNV-1a 64) is at byte 32.
constexpr size_t kMaxTilesAt = 40 + 16, kTile0At = 40 + 32 + 12;
// Makes an edited file pass the checksum, so that the checks behind it are reached. Needs at least
// the 40 header bytes, and has to run after the last edit.
void rechecksum(std::string& s) {
  uint64_t h = 14695981039346656037ull;
  for (size_t i = 40; i < s.size(); ++i) {
    // The cast keeps bytes of 0x80 and above from being sign-extended: 0xff would otherwise flip
    // all the upper bits of the hash too.
    h ^= static_cast<unsigned char>(s[i]);
    h *= 1099511628211ull;
  }
  std::memcpy(&s[32], &h, 8);
}

// One way the committed file or its scene can differ from a fresh bake. The change runs after a
// good bake has been written and its engine has closed.
struct FileCase {
  const char* name;
  std::function<void(const navtest::NavAssets&)> change;  // what happens to the committed file
  const char* reason;                                     // in the rebuild line; null: reused
};

// Each case bakes a good file, proves that it is used, applies one change and loads again. A
// rebuild must log one line with the reason and write only to the cache.
TEST(NavMeshFile, ReusedWhenFreshRebuiltIntoTheCacheWhenStaleOrDamaged) {
  const FileCase cases[] = {
      {"fresh", [](const navtest::NavAssets&) {}, nullptr},
      // A checkout stamps files in any order: only the content decides.
      {"older than the scene",
       [](const navtest::NavAssets& a) {
         fs::last_write_time(a.scene("HoleField"), fs::last_write_time(a.navmesh("HoleField")) + std::chrono::seconds(5));
       },
       nullptr},
      {"missing", [](const navtest::NavAssets& a) { fs::remove(a.navmesh("HoleField")); }, "is missing"},
      {"geometry changed",
       [](const navtest::NavAssets& a) {
         // The searched text is exactly the 12 characters replaced. If the scene no longer
         // contained it, find would give npos and replace would throw, so the case cannot pass
         // unnoticed.
         std::string s = readAll(a.scene("HoleField"));
         s.replace(s.find("[20, 0.2, 7]"), 12, "[22, 0.2, 7]");
         writeAll(a.scene("HoleField"), s);
       },
       "other geometry or settings"},
      {"settings changed",
       [](const navtest::NavAssets& a) {
         std::string s = readAll(a.scene("HoleField"));
         // The 17 characters include the closing quote of the name, so a longer name that starts
         // the same way is not matched.
         s.replace(s.find("{\"name\": \"Ground\""), 17,
                   "{\"name\": \"Ground\", \"components\": [{\"type\": \"NavMeshBakeSettings\", \"maxSlope\": 30}]");
         writeAll(a.scene("HoleField"), s);
       },
       "other geometry or settings"},
      {"truncated",
       [](const navtest::NavAssets& a) {
         const std::string s = readAll(a.navmesh("HoleField"));
         writeAll(a.navmesh("HoleField"), s.substr(0, s.size() / 2));
       },
       "unreadable (truncated)"},
      {"a damaged byte",
       [](const navtest::NavAssets& a) {
         std::string s = readAll(a.navmesh("HoleField"));
         // XOR with a value other than zero always changes the byte. It lies in the payload near
         // the end, so the header still reads well and only the checksum can tell.
         s[s.size() - 100] ^= 0x5a;
         writeAll(a.navmesh("HoleField"), s);
       },
       "unreadable (checksum mismatch)"},
      {"another version",
       [](const navtest::NavAssets& a) {
         std::string s = readAll(a.navmesh("HoleField"));
         // Byte 8 is in the header, which the checksum does not cover, so the version check is
         // what answers here.
         s[8] = 99;
         writeAll(a.navmesh("HoleField"), s);
       },
       "unreadable (another format version)"},
      {"empty", [](const navtest::NavAssets& a) { writeAll(a.navmesh("HoleField"), ""); },
       "unreadable (shorter than its header)"},
      {"not a navmesh", [](const navtest::NavAssets& a) { writeAll(a.navmesh("HoleField"), std::string(200, 'x')); },
       "unreadable (not a navmesh file)"},
      {"a folder",
       [](const navtest::NavAssets& a) {
         // The file has to go first, as a folder cannot be created under a name that is taken.
         fs::remove(a.navmesh("HoleField"));
         fs::create_directory(a.navmesh("HoleField"));
       },
       "unreadable (not a regular file)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    navtest::NavAssets assets;
    bakeCommitted(assets, "HoleField");
    int bakedPolygons = 0;
    {
      // A control run: the file must be accepted before the change, or a rebuild afterwards would
      // prove nothing. The inner scope closes this engine before the file is touched.
      navtest::NavEngine first(assets);
      first.load("HoleField");
      ASSERT_EQ(first.nav.meshSource(first.scene()), "file");
      bakedPolygons = first.nav.polygonCount(first.scene());
    }
    c.change(assets);
    // In the missing and folder cases there are no bytes to compare, so only the kind of entry is
    // checked later.
    const bool committedIsFile = fs::is_regular_file(assets.navmesh("HoleField"));
    const std::string committed = committedIsFile ? readAll(assets.navmesh("HoleField")) : "";

    {
      platform::log::Capture log;
      navtest::NavEngine e(assets);
      e.load("HoleField");
      ASSERT_EQ(e.nav.meshState(e.scene()), "ready");
      EXPECT_TRUE(e.agent("/Walker").isOnNavMesh());
      if (!c.reason) {
        EXPECT_EQ(log.count("rebuilding the mesh"), 0u);
        EXPECT_EQ(e.nav.meshSource(e.scene()), "file");
        EXPECT_EQ(e.nav.polygonCount(e.scene()), bakedPolygons);
        // A reused file must not be copied into the cache, and the checks below on a cached file
        // apply to rebuilds only.
        EXPECT_FALSE(fs::exists(assets.cached("HoleField")));
        continue;
      }
      EXPECT_EQ(log.count("rebuilding the mesh of scene \"HoleField\""), 1u);
      EXPECT_EQ(log.count(c.reason), 1u) << "the line says why";
      EXPECT_EQ(e.nav.meshSource(e.scene()), "baked");
    }
    // The rebuilt mesh went to the cache; the assets folder is as it was.
    EXPECT_TRUE(fs::is_regular_file(assets.cached("HoleField")));
    EXPECT_EQ(fs::is_regular_file(assets.navmesh("HoleField")), committedIsFile);
    if (committedIsFile) {
      EXPECT_EQ(readAll(assets.navmesh("HoleField")), committed);
    }
    // The cached file is fresh for the next run.
    platform::log::Capture next;
    // The changed file is still beside the scene, so "file" as the source here means the cached
    // mesh was taken in spite of it.
    navtest::NavEngine again(assets);
    again.load("HoleField");
    EXPECT_EQ(again.nav.meshSource(again.scene()), "file");
    EXPECT_EQ(next.count("rebuilding"), 0u);
  }
}

// A file with a recomputed checksum whose tile header lies: Detour would lay the tile out from
// these counts and write or read past its bytes.
TEST(NavMeshFile, CraftedCountsAreRefusedBeforeDetourSeesThem) {
  // One 32-bit field of the file and how to falsify it, with the offset counted from the start of
  // the file.
  struct Craft {
    const char* name;
    size_t at;
    bool set;       // the value replaces the field; else it is added
    int32_t value;
    const char* reason;
  };
  // kTile0At is 84, so the vertex count at +28 lies at byte 112 and the polygon count at +24 at
  // byte 108. The last row edits the mesh parameters before the tile, at byte 56.
  const Craft crafts[] = {
      {"maxLinkCount + 16", kTile0At + 32, false, 16, "tile 0: its header's counts make"},
      {"bvNodeCount + 1", kTile0At + 48, false, 1, "tile 0: its header's counts make"},
      {"detailMeshCount + 3", kTile0At + 36, false, 3, "tile 0: its header's counts make"},
      {"offMeshConCount + 2", kTile0At + 52, false, 2, "tile 0: off-mesh connections outside its polygons"},
      {"vertCount - 1", kTile0At + 28, false, -1, "tile 0: its header's counts make"},
      {"polyCount -5", kTile0At + 24, true, -5, "tile 0: a count in the tile header is negative"},
      {"maxTiles 2^30", kMaxTilesAt, true, 1 << 30, "more than Detour can address"},
  };
  for (const auto& c : crafts) {
    SCOPED_TRACE(c.name);
    navtest::NavAssets assets;
    bakeCommitted(assets, "HoleField");
    std::string s = readAll(assets.navmesh("HoleField"));
    int32_t v;
    // Copies the bytes in and out because the field sits in a character buffer, where reading it
    // through an int pointer would be undefined.
    std::memcpy(&v, &s[c.at], 4);
    v = c.set ? c.value : v + c.value;
    std::memcpy(&s[c.at], &v, 4);
    // Without this the file would be refused for its checksum, and the reason expected below would
    // not appear.
    rechecksum(s);
    writeAll(assets.navmesh("HoleField"), s);

    platform::log::Capture log;
    navtest::NavEngine e(assets);
    e.load("HoleField");
    EXPECT_EQ(log.count("rebuilding the mesh of scene \"HoleField\""), 1u);
    EXPECT_EQ(log.count(c.reason), 1u) << "the line says what is wrong";
    EXPECT_EQ(e.nav.meshSource(e.scene()), "baked");
    EXPECT_TRUE(e.agent("/Walker").isOnNavMesh());
  }
}

TEST(NavMeshFile, BackgroundBakePlacesWaitingAgentsWhenDone) {
  navtest::NavAssets assets;
  navtest::NavEngine e(assets);
  // Set before the load, since the load is what starts the bake.
  e.nav.setBackgroundBake(true);
  std::string error;
  ASSERT_TRUE(platform::SceneManager::loadSceneNow("HoleField", &error)) << error;
  NavMeshAgent& walker = e.agent("/Walker");
  walker.setDestination({7, 0, 0});  // before any mesh: kept
  for (int i = 0; i < 5000 && e.nav.meshState(e.scene()) != "ready"; ++i) {  // up to 10 s
    // A step of no time lets the engine pick up the finished mesh without moving the game clock,
    // so the walk below has its full 12 s.
    e.engine.step(0.0);
    if (e.nav.meshState(e.scene()) != "ready") std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(e.nav.meshState(e.scene()), "ready");
  ASSERT_TRUE(walker.isOnNavMesh());
  e.engine.stepSeconds(12);
  EXPECT_LT(glm::distance(walker.node()->position(), glm::vec3(7, 0, 0)), 0.3f);
}

TEST(NavMeshFile, UnusableBakeSettingsAreOneErrorNamingTheScene) {
  navtest::NavAssets assets;
  std::string s = readAll(assets.scene("Open"));
  // Adds a height of 0 to the settings the scene already has. The replaced text is 18 characters
  // and is put back in front of the addition.
  s.replace(s.find("\"agentRadius\": 0.3"), 18, "\"agentRadius\": 0.3, \"agentHeight\": 0");
  writeAll(assets.scene("Open"), s);
  platform::log::Capture log;
  navtest::NavEngine e(assets);
  e.load("Open");
  e.engine.stepSeconds(0.2);
  EXPECT_EQ(e.nav.meshState(e.scene()), "failed");
  EXPECT_EQ(log.count("the mesh of scene \"Open\" could not be built: agentHeight: must be positive"), 1u);
  EXPECT_FALSE(e.agent("/A").isOnNavMesh());
  EXPECT_FALSE(fs::exists(assets.navmesh("Open")));
}

// The command runs as a process of its own and finds the assets through the environment. The
// variable is set only around the three runs, so later tests do not see it.
TEST(NavMeshFile, TheBakeCommandWritesAFileTheGameUses) {
  navtest::NavAssets assets;
  ::setenv("BUSDUTY_ASSETS_DIR", assets.dir.path().c_str(), 1);
  // A data folder apart from the one in the assets fixture: a mesh cached by the command would not
  // be found below, so the file must come from beside the scene.
  bdtest::TempDir data;
  const auto ok = bdtest::runBusduty({"--bake-navmesh", "Open", "--data-dir", data.path().string()});
  const auto badName = bdtest::runBusduty({"--bake-navmesh", "../Open", "--data-dir", data.path().string()});
  const auto noGround = bdtest::runBusduty({"--bake-navmesh", "NoGround", "--data-dir", data.path().string()});
  ::unsetenv("BUSDUTY_ASSETS_DIR");
  EXPECT_EQ(ok.exitCode, 0) << ok.output;
  EXPECT_NE(ok.output.find("Open.navmesh: "), std::string::npos) << ok.output;
  // A name that is no plain scene name exits with 2, a scene that cannot be baked with 3, so
  // scripts can tell wrong usage from wrong content.
  EXPECT_EQ(badName.exitCode, 2) << badName.output;
  EXPECT_EQ(noGround.exitCode, 3) << noGround.output;
  EXPECT_NE(noGround.output.find("scene \"NoGround\" marks no walkable geometry"), std::string::npos) << noGround.output;
  EXPECT_FALSE(fs::exists(assets.navmesh("NoGround")));

  platform::log::Capture log;
  navtest::NavEngine e(assets);
  e.load("Open");
  EXPECT_EQ(e.nav.meshSource(e.scene()), "file");
  EXPECT_EQ(log.count("rebuilding"), 0u);
}

}  // namespace
