#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "package/FileSource.h"

namespace orv {

class TCommonIniSection;

// One line of a "FileMap" section: `;"source name"="name to open"`, quotes optional. The key and
// value split at the first "=" outside double quotes; blanks around each are trimmed and one pair
// of enclosing quotes dropped. None when the line holds no such pair.
[[nodiscard]] std::optional<std::pair<TWideString, TWideString>> TryParseFileMapLine(
    std::u16string_view line);

// One comment line of a "RotationState" section: `;"name"=code`. None unless the code is 1, 3, 6
// or 8 and the name is not empty.
[[nodiscard]] std::optional<std::pair<TWideString, int32_t>> TryParseRotationLine(
    std::u16string_view line);

// The turn a rotation code asks for (1 and unknown codes: none).
TPictureTurn TurnOfRotationCode(int32_t code);

// The file on disk a show name resolves to (ResolveDiskName), opened read-only; none when it is
// missing or cannot be opened.
TObjectPtr<TStream> OpenDiskFile(std::u16string_view name, const std::string& baseFolder);
// The key pictures on disk are shared by: the exact path of the file, or the name as given when
// no file resolves.
TWideString DiskImageKey(std::u16string_view name, const std::string& baseFolder);

// A source over files on disk whose names may be redirected by the show's file map and whose
// pictures may be turned by its rotation map. Names resolve against the project's folder with the
// rules of ResolveDiskName. The maps are loaded once, before the source is shared, and only read
// afterwards, so lookups from several threads are safe.
class TMappedFileSource : public TFileSource {
 public:
  ORV_CLASS_NAME(TMappedFileSource)
  // `baseFolder`: the folder relative names resolve against (empty: the current folder).
  explicit TMappedFileSource(std::string baseFolder = {});

  // Loads the maps from the lines of a section (every line that carries text).
  void LoadFileMap(std::span<const TWideString> lines);
  void LoadRotationMap(std::span<const TWideString> lines);
  void LoadFileMap(const TCommonIniSection& section);
  void LoadRotationMap(const TCommonIniSection& section);

  // The name the file map gives for `name` (its first value), or none.
  std::optional<TWideString> MappedName(std::u16string_view name) const;
  // The rotation lookup: the turn the rotation map gives; exchanges width and height for quarter
  // turns.
  TPictureTurn Rotation(std::u16string_view name, int32_t& width, int32_t& height) const;

  // Follows the file map (a bounded number of steps, so a cyclic map ends as "not found"), then
  // opens the final name through OpenUnmapped.
  TObjectPtr<TStream> Open(std::u16string_view name) override;
  // Pictures on disk are shared by the exact path of their file, which tells "a.jpg" and "A.jpg"
  // apart where the file system does.
  TWideString ImageKey(std::u16string_view name) override;

  const std::string& BaseFolder() const { return m_baseFolder; }

  // Longest chain of file-map redirections followed.
  static constexpr int kMaxMapDepth = 16;

 protected:
  // Opens a name after mapping. On disk: the resolved file, read-only; none when missing.
  virtual TObjectPtr<TStream> OpenUnmapped(std::u16string_view name);
  // The final name after following the file map, or none when the chain does not end.
  std::optional<TWideString> FollowMap(std::u16string_view name) const;

 private:
  std::string m_baseFolder;
  // Keys upper-cased.
  std::unordered_map<TWideString, TWideString> m_fileMap;
  std::unordered_map<TWideString, int32_t> m_rotationMap;
};

}  // namespace orv
