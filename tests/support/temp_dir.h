// A fresh folder under the system temp folder, removed with everything in it when the
// object goes away. Tests use one per engine as the data folder.
#pragma once

#include <filesystem>
#include <string>

namespace bdtest {

class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "busduty-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Writes `text` to `path`, creating folders; returns the path.
std::filesystem::path writeFile(const std::filesystem::path& path, const std::string& text);

}  // namespace bdtest
