// src/io/ascii_names.cpp
#include "io/ascii_names.h"

namespace tonewarp {

// Bytes outside A to Z, those of UTF-8 sequences included, pass unchanged.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

std::string_view directoryPart(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  // The separator stays with the directory, so the two parts joined give the path again;
  // fileNamePart relies on this length.
  return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash + 1);
}

std::string_view fileNamePart(std::string_view path) { return path.substr(directoryPart(path).size()); }

std::string folderNameOf(std::string_view path) {
  std::string dir(directoryPart(path));
  // A lone "/" is kept, since without it the root would turn into ".".
  if (dir.size() > 1) dir.pop_back();
  return dir.empty() ? std::string(".") : dir;
}

std::string_view extensionOf(std::string_view path) {
  const std::string_view name = fileNamePart(path);
  // Searched in the file name alone, so "v1.2/song" has no extension; "a.b.mid" gives ".mid".
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

bool hasExtension(std::string_view path, std::string_view extension) {
  return equalsIgnoringCase(extensionOf(path), extension);
}

}  // namespace tonewarp
