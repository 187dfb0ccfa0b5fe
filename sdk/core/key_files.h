// The file side of a host's key-value storage (host.h: load / store), for a host that keeps a
// file per key, as this engine's and the example's do.
//
//   keyFile(folder, key)   folder / key, or an empty path for a key that is not a plain name
//                          (letters, digits, '.' and '_', not starting with '.'), so that no key
//                          reaches outside the folder.
//   readWholeFile(file)    its bytes; nullopt when it can't be read.
//   replaceFile(file, b)   writes `b` beside the file and renames it over, making the folder first,
//                          so a crash keeps the old bytes or the new, never half. Returns what went
//                          wrong, or an empty text.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orin {

std::filesystem::path keyFile(const std::filesystem::path& folder, const std::string& key);
std::optional<std::string> readWholeFile(const std::filesystem::path& file);
std::string replaceFile(const std::filesystem::path& file, const std::string& bytes);

}  // namespace orin
