// The real binary with a window, under a virtual X server (Xvfb) this test starts on a free
// display: the window opens, the game runs, and --screenshot writes the last frame. Without
// Xvfb the tests skip, naming the package.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <set>
#include <thread>

#include <glm/vec3.hpp>

#include "platform/core/assets.h"
#include "platform/render/image.h"
#include "platform/prefs/prefs.h"
#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// An Xvfb server on a display of its choosing, stopped with the object.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    const char* candidates[] = {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"};
    std::string binary;
    for (const char* c : candidates)
      if (access(c, X_OK) == 0) binary = c;
    if (binary.empty()) {
      why_ = "Xvfb is not installed (Debian package xvfb; scripts/install-deps.sh installs it)";
      return;
    }
    // Xvfb picks a free display itself and writes its number to the pipe once it listens, so
    // tests starting at the same time never share (or lose) a display.
    int fds[2];
    if (pipe(fds) != 0) {
      why_ = "could not make a pipe for Xvfb";
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execl(binary.c_str(), binary.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "2048x1200x24", "-nolisten",
            "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[16];
      const ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
      stop();
      why_ = "Xvfb did not start (no display number within 10 s)";
      return;
    }
    display_ = ":" + number.substr(0, number.find('\n'));
  }
  ~VirtualDisplay() { stop(); }
  const std::string& display() const { return display_; }
  const std::string& why() const { return why_; }

  // Ends the server, as a crashed or closed X session would.
  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string why_;
};

std::optional<platform::DecodedImage> readPng(const fs::path& path) {
  auto bytes = platform::assets::readFile(path.string());
  if (!bytes) return std::nullopt;
  return platform::decodeImage({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()});
}

size_t distinctColours(const platform::DecodedImage& image) {
  std::set<uint32_t> colours;
  for (size_t i = 0; i + 3 < image.rgba.size() && colours.size() < 1000; i += 4 * 7)
    colours.insert(image.rgba[i] | image.rgba[i + 1] << 8 | image.rgba[i + 2] << 16);
  return colours.size();
}

// Under the leak checker, what the X, D-Bus and OpenGL libraries keep is not the game's
// (lsan.supp); every other leak still fails the run. Thread-local storage is not scanned: GCC 12's
// leak checker reads Mesa's dynamic thread-local blocks after the driver's threads changed them
// and crashes at exit ("Tracer caught signal 11"), failing a run that passed, in about half of
// the runs. What only thread-local storage points at is then listed in lsan.supp.
void ignoreSystemLibraryLeaks() {
  const std::string supp = std::string(BUSDUTY_SOURCE_DIR) + "/tests/app/lsan.supp";
  setenv("LSAN_OPTIONS", ("use_tls=0:suppressions=" + supp + ":print_suppressions=0").c_str(), 1);
}

class WindowRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display_.why().empty()) GTEST_SKIP() << display_.why();
    setenv("DISPLAY", display_.display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    ignoreSystemLibraryLeaks();
  }
  VirtualDisplay display_;
  bdtest::TempDir dir_;
};

TEST_F(WindowRun, OpensAtTheSplashAndWritesTheLastFrame) {
  const fs::path shot = dir_ / "splash.png";
  auto run = bdtest::runBusduty({"--seconds", "2", "--data-dir", (dir_ / "data").string(), "--screenshot", shot.string()});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // Libraries speak through the log: ALSA's lookup on a machine without a sound card is part of
  // the one "audio:" line, never lines of its own.
  EXPECT_EQ(run.output.find("ALSA lib"), std::string::npos) << run.output;
  auto image = readPng(shot);
  ASSERT_TRUE(image) << "no PNG at " << shot;
  // The first window opens at 1280 x 720 and the picture is the window's framebuffer.
  EXPECT_EQ(image->width, 1280);
  EXPECT_EQ(image->height, 720);
  // Art and text, not a cleared screen.
  EXPECT_GT(distinctColours(*image), 20u);

  // The size is kept: the next run opens at it.
  auto prefs = platform::Prefs::open(dir_ / "data" / "prefs.db");
  EXPECT_EQ(prefs->getInt("window.width"), 1280);
  EXPECT_EQ(prefs->getInt("window.height"), 720);
}

// A kept size larger than the screen (2048 x 1200 here) opens within the screen, and that is
// what is kept next.
TEST_F(WindowRun, AKeptSizeLargerThanTheScreenOpensWithinIt) {
  {
    auto prefs = platform::Prefs::open(dir_ / "data" / "prefs.db");
    prefs->setInt("window.width", 8000);
    prefs->setInt("window.height", 8000);
  }
  const fs::path shot = dir_ / "fitted.png";
  auto run = bdtest::runBusduty({"--frames", "10", "--data-dir", (dir_ / "data").string(), "--screenshot", shot.string()});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  auto image = readPng(shot);
  ASSERT_TRUE(image);
  EXPECT_LE(image->width, 2048);
  EXPECT_LE(image->height, 1200);
  auto prefs = platform::Prefs::open(dir_ / "data" / "prefs.db");
  EXPECT_LE(prefs->getInt("window.width"), 2048);
  EXPECT_LE(prefs->getInt("window.height"), 1200);
}

// The X server going away mid-run ends the game in order, with its own exit status: the quit
// hooks run (the analytics quit event), progress and the window's size are saved.
TEST_F(WindowRun, LosingTheDisplayEndsTheRunInOrder) {
  {
    auto prefs = platform::Prefs::open(dir_ / "data" / "prefs.db");
    prefs->setInt("window.width", 1000);
    prefs->setInt("window.height", 700);
  }
  const fs::path events = dir_ / "data" / "analytics-events.jsonl";
  auto run = bdtest::runBusduty({"--seconds", "60", "--consent", "granted", "--data-dir", (dir_ / "data").string()}, 120, [&](pid_t) {
    // Once the game runs (its analytics session has written), the server goes.
    for (int i = 0; i < 600 && !fs::exists(events); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    display_.stop();
  });
  EXPECT_EQ(run.exitCode, 6) << run.output;
  EXPECT_NE(run.output.find("the connection to the display was lost"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("XIO"), std::string::npos) << "Xlib's own handler ran: " << run.output;
  const auto log = platform::assets::readFile(events.string());
  ASSERT_TRUE(log);
  EXPECT_NE(log->find("\"OnApplicationQuit\""), std::string::npos) << *log;
  auto prefs = platform::Prefs::open(dir_ / "data" / "prefs.db");
  EXPECT_EQ(prefs->getInt("window.width"), 1000);
  EXPECT_EQ(prefs->getInt("window.height"), 700);
}

TEST_F(WindowRun, OpensAtTheSizeKeptInThePrefsStore) {
  {
    auto prefs = platform::Prefs::open(dir_ / "data" / "prefs.db");
    prefs->setInt("window.width", 1920);
    prefs->setInt("window.height", 1080);
  }
  const fs::path shot = dir_ / "big.png";
  auto run = bdtest::runBusduty({"--frames", "30", "--data-dir", (dir_ / "data").string(), "--screenshot", shot.string()});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  auto image = readPng(shot);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 1920);
  EXPECT_EQ(image->height, 1080);
}

// Share of the sampled pixels in the rectangle (from the top-left corner) that are the dark grey
// of the developer tools' window.
double darkShare(const platform::DecodedImage& image, int x0, int y0, int x1, int y1) {
  int dark = 0, all = 0;
  for (int y = y0; y < y1; y += 5)
    for (int x = x0; x < x1; x += 5) {
      const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
      dark += std::max({p[0], p[1], p[2]}) <= 24;
      ++all;
    }
  return static_cast<double>(dark) / all;
}

// F1 (here from the input script, which feeds the same key) opens the developer tools over
// the picture, at the top-left corner; without it the same spot shows the splash.
TEST_F(WindowRun, F1OpensTheDevToolsOverThePicture) {
  const fs::path script = dir_ / "in.txt";
  std::ofstream(script) << "0.3 key F1 press\n";
  const fs::path with = dir_ / "with.png", without = dir_ / "without.png";
  auto run = bdtest::runBusduty({"--seconds", "1.5", "--data-dir", (dir_ / "a").string(), "--input", script.string(),
                                 "--screenshot", with.string()});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  run = bdtest::runBusduty({"--seconds", "1.5", "--data-dir", (dir_ / "b").string(), "--screenshot", without.string()});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  auto a = readPng(with), b = readPng(without);
  ASSERT_TRUE(a && b);
  // Right of the bottom-left corner, where the sandbox draws the native rectangle the splash shows.
  EXPECT_GT(darkShare(*a, 505, 320, 570, 640), 0.9) << "no developer tools window at the top-left corner";
  EXPECT_LT(darkShare(*b, 505, 320, 570, 640), 0.5) << "the splash itself is that dark: the check shows nothing";
}

// A tiny scene in place of the splash: a camera, a red box ahead of it on a grey ground, lit
// flat by the sky's ambient term alone where the sun does not reach (the box's face towards
// the camera looks away from the sun).
TEST_F(WindowRun, MeshRenderersAreDrawnInTheWindow) {
  bdtest::TempDir assets;
  fs::copy(fs::path(BUSDUTY_SOURCE_DIR) / "assets", assets.path(), fs::copy_options::recursive);
  bdtest::writeFile(assets / "materials/red.material.json", R"({"color": [1, 0, 0]})");
  bdtest::writeFile(assets / "scenes/Splash.scene.json", R"({"nodes": [
    {"name": "Eye", "tag": "MainCamera", "position": [0, 1, -6], "components": [{"type": "Camera"}]},
    {"name": "Box", "position": [0, 1, 0], "scale": [2, 2, 2],
     "components": [{"type": "MeshRenderer", "mesh": "box", "material": "red"}]}]})");
  setenv("BUSDUTY_ASSETS_DIR", assets.path().c_str(), 1);
  const fs::path shot = dir_ / "box.png";
  auto run = bdtest::runBusduty({"--frames", "10", "--data-dir", (dir_ / "data").string(), "--screenshot", shot.string()});
  unsetenv("BUSDUTY_ASSETS_DIR");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  auto image = readPng(shot);
  ASSERT_TRUE(image);
  const auto pixel = [&](int x, int y) {
    const size_t at = (static_cast<size_t>(y) * image->width + x) * 4;
    return glm::ivec3(image->rgba[at], image->rgba[at + 1], image->rgba[at + 2]);
  };
  // The box's face: red times the ambient only, as the sun lights it from behind. Light adds up
  // in linear terms: a side face gets half the sky's ambient (0.22) and half the ground's (0.13),
  // 0.175 of red, shown as its square root.
  EXPECT_EQ(pixel(640, 360), glm::ivec3(107, 0, 0));
  // Above it the sky.
  EXPECT_EQ(pixel(640, 20), glm::ivec3(143, 189, 230));
}

// Exactly one line: nothing of the sound system (ALSA's lookup, the audio device) or of a
// Wayland client that has nowhere to connect comes before it, with or without XDG_RUNTIME_DIR.
TEST(WindowlessRun, NoDisplayIsOneLineWithTheHeadlessHint) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string runtimeDir = runtime ? runtime : "";
  for (bool withRuntimeDir : {false, true}) {
    bdtest::TempDir dir;
    if (withRuntimeDir) setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    auto run = bdtest::runBusduty({"--seconds", "1", "--data-dir", (dir / "data").string()});
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    EXPECT_EQ(run.output.rfind("ERROR: busduty: cannot open a window (DISPLAY is not set", 0), 0u) << run.output;
    EXPECT_NE(run.output.find("use --headless"), std::string::npos) << run.output;
  }
  if (runtime) setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
}

TEST(WindowlessRun, HeadlessScreenshotDrawsOffscreen) {
  unsetenv("DISPLAY");
  ignoreSystemLibraryLeaks();
  bdtest::TempDir dir;
  const fs::path shot = dir / "headless.png";
  auto run = bdtest::runBusduty(
      {"--headless", "--level", "0", "--seconds", "3", "--data-dir", (dir / "data").string(), "--screenshot", shot.string()});
  if (run.exitCode == 2 && run.output.find("no offscreen OpenGL context") != std::string::npos)
    GTEST_SKIP() << "this machine's Mesa gives no offscreen (EGL) context: " << run.output.substr(0, 300);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  auto image = readPng(shot);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 1280);
  EXPECT_EQ(image->height, 720);
  EXPECT_GT(distinctColours(*image), 20u);
}

TEST(WindowlessRun, AnUnwritableScreenshotIsRefusedBeforeTheRun) {
  bdtest::TempDir dir;
  auto run = bdtest::runBusduty({"--headless", "--frames", "1", "--data-dir", (dir / "data").string(), "--screenshot",
                                 (dir / "no/such/folder/x.png").string()});
  EXPECT_EQ(run.exitCode, 5) << run.output;
  EXPECT_NE(run.output.find("cannot write the screenshot"), std::string::npos) << run.output;
}

}  // namespace
