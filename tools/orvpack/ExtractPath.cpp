/*
 * Splits a package entry name into relative path parts for extraction, keeping drive letters as
 * plain folders and dropping parts that point elsewhere; for example "..\C:\x/./y" gives "C", "x",
 * "y".
 */
#include "ExtractPath.h"

namespace orv::orvpack {

std::vector<std::string> ExtractPathParts(std::string_view name) {
  std::vector<std::string> parts;
  std::string part;
  auto flush = [&] {
    // Only a part of exactly two characters is shortened, so "C:" becomes "C" while "C:file" stays
    // as it is.
    if (part.size() == 2 && part[1] == ':' &&
        ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'))) {
      part.pop_back();
    }
    if (!part.empty() && part != "." && part != "..") parts.push_back(part);
    part.clear();
  };
  for (char c : name) {
    if (c == '\\' || c == '/') {
      flush();
    } else if (c == '\0') {
      // A file name cannot hold NUL; it stands for nothing.
    } else {
      part.push_back(c);
    }
  }
  flush();
  return parts;
}

}  // namespace orv::orvpack
