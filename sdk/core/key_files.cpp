/*
 * Maps keys to files and reads or replaces them whole, reporting file errors through return
 * values.
 */
#include "sdk/core/key_files.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <system_error>

namespace orin {

std::filesystem::path keyFile(const std::filesystem::path& folder, const std::string& key) {
  for (unsigned char c : key)
    if (!std::isalnum(c) && c != '.' && c != '_') return {};
  // "." and ".." pass the character test above, so a leading dot is refused here.
  if (key.empty() || key[0] == '.' || folder.empty()) return {};
  return folder / key;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& file) {
  if (file.empty()) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string replaceFile(const std::filesystem::path& file, const std::string& bytes) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  const auto temp = file.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Flushing brings a write error, such as a full disk, to light while the old file is still
    // untouched.
    if (!out.flush()) {
      std::filesystem::remove(temp, ec);
      return "could not write " + temp;
    }
  }
  // The block above has closed the stream; Windows can refuse to rename an open file.
  std::filesystem::rename(temp, file, ec);
  if (!ec) return {};
  // Built before the cleanup, because remove overwrites ec.
  const std::string why = "could not replace " + file.string() + ": " + ec.message();
  std::filesystem::remove(temp, ec);
  return why;
}

}  // namespace orin
