/*
 * Maps project file names onto this machine's file system, falling back to a case-insensitive
 * lookup one folder at a time. ResolveDiskName normalizes the name and tries it as written.
 * Failing that, it rebuilds the path part by part with UniqueCaseMatch, which compares folder
 * entries through DiskNamesEqualNoCase.
 */
#include "package/DiskNames.h"

#include <filesystem>
#include <system_error>

#include "foundation/CaseFold.h"
#include "foundation/Utf8.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

bool IsDriveName(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

bool Exists(const fs::path& path) {
  std::error_code error;
  // symlink_status does not follow links, so a link counts as existing even when its target is
  // gone. Any error reads as absent.
  return fs::exists(fs::symlink_status(path, error)) && !error;
}

// The one entry of `folder` whose name equals `part` without regard to case; none when there is
// no such entry or more than one.
std::optional<fs::path> UniqueCaseMatch(const fs::path& folder, const std::string& part) {
  std::optional<fs::path> found;
  try {
    for (const fs::directory_entry& entry :
         fs::directory_iterator(folder.empty() ? fs::path(".") : folder)) {
      if (!DiskNamesEqualNoCase(entry.path().filename().native(), part)) continue;
      // A second match makes the part ambiguous, so none is returned at once.
      if (found) return std::nullopt;
      found = folder / entry.path().filename();
    }
  } catch (const fs::filesystem_error&) {
    return std::nullopt;
  }
  return found;
}

}  // namespace

bool DiskNamesEqualNoCase(std::string_view a, std::string_view b) {
  // Byte-equal names match before any conversion, so a name that is not valid UTF-8 still equals
  // itself.
  if (a == b) return true;
  try {
    return LowerCase(UTF8ToWide(a)) == LowerCase(UTF8ToWide(b));
  } catch (const EInvalidUTF8Char&) {
    return false;
  }
}

std::optional<std::string> ResolveDiskName(std::string_view name, std::string_view baseFolder) {
  if (name.empty() || IsDriveName(name)) return std::nullopt;
  std::string unix(name);
  for (char& c : unix) {
    if (c == '\\') c = '/';
  }
  // After the conversion, a network name such as "\\server\share" starts with "//".
  if (unix.size() >= 2 && unix[0] == '/' && unix[1] == '/') return std::nullopt;

  fs::path path(unix);
  if (path.is_relative() && !baseFolder.empty()) path = fs::path(baseFolder) / path;
  // Collapses "." parts and "a/.." pairs, so only the leading ".." parts of a relative path reach
  // the walk below.
  path = path.lexically_normal();
  if (Exists(path)) return path.string();

  // Walk the path part by part; a part that does not exist as written is looked up by case.
  fs::path resolved;
  for (const fs::path& part : path) {
    const std::string text = part.native();
    if (resolved.empty() && part.has_root_directory()) {
      resolved = part;
      continue;
    }
    // Empty parts come from a trailing separator. These, and dot parts, are kept as written and
    // never matched by case.
    if (text.empty() || text == "." || text == "..") {
      resolved /= part;
      continue;
    }
    fs::path exact = resolved / part;
    if (Exists(exact)) {
      resolved = std::move(exact);
      continue;
    }
    std::optional<fs::path> match = UniqueCaseMatch(resolved, text);
    if (!match) return std::nullopt;
    resolved = std::move(*match);
  }
  if (!Exists(resolved)) return std::nullopt;
  return resolved.string();
}

}  // namespace orv
