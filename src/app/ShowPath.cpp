/*
 * Decides from the command-line switches which show file the player opens and at which slide;
 * ShowPathOf picks the switch and ResolveAgainstProgramDir resolves its path.
 */
#include "app/ShowPath.h"

#include "app/CommandsStorage.h"

namespace orv {

namespace {

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The folder above `folder` ("/a/b/" -> "/a/"); the root stays the root.
std::string ParentFolder(std::string folder) {
  // An empty folder or "/" climbs to "/", and "/a/b/" drops its last name to give "/a/".
  if (folder.size() <= 1) return folder.empty() ? std::string("/") : folder;
  folder.pop_back();
  size_t slash = folder.rfind('/');
  return slash == std::string::npos ? std::string("/") : folder.substr(0, slash + 1);
}

}  // namespace

std::string ResolveAgainstProgramDir(std::string_view path, std::string_view programDir) {
  if (path.empty()) return std::string(path);
  if (path.front() == '/' || path.substr(0, 2) == "\\\\") return std::string(path);
  if (path.size() >= 2 && IsLetter(path[0]) && path[1] == ':') return std::string(path);
  std::string folder(programDir);
  if (folder.empty() || folder.back() != '/') folder += '/';
  // Only leading "../" parts climb: with programDir "/opt/orv/", the path "../shows/a.orv" gives
  // "/opt/shows/a.orv"; any later ".." stays in the text.
  while (path.size() >= 3 && path[0] == '.' && path[1] == '.' &&
         (path[2] == '/' || path[2] == '\\')) {
    folder = ParentFolder(folder);
    path.remove_prefix(3);
  }
  return folder + std::string(path);
}

TShowPath ShowPathOf(const TCommandsStorage& storage, const std::string& programPath,
                     const std::string& programDir) {
  std::string value;
  // An empty value counts as absent and falls through to the next choice.
  if (storage.GetSwitchValue("filename", 0, value) && !value.empty())
    return {ResolveAgainstProgramDir(value, programDir), true};
  if (storage.GetSwitchValue("exename", 0, value) && !value.empty())
    return {ResolveAgainstProgramDir(value, programDir), false};
  return {programPath, false};
}

int32_t StartSlideIndex(const TCommandsStorage& storage) {
  std::string value;
  if (!storage.GetSwitchValue("slide", 0, value)) return 0;
  int32_t number = ValueAsInteger(value, 0);
  // "-slide 3" gives 2; zero, negative or unreadable values give the first slide.
  return number >= 1 ? number - 1 : 0;
}

}  // namespace orv
