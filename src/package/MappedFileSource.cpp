/*
 * Opens disk files relative to a base folder after passing each name through a case-insensitive
 * file map, which maps one name to another. An optional rotation map installs the source's
 * orientation hook. Both maps are filled from text lines or from configuration sections. Open and
 * ImageKey follow the same map chain, so a name resolves to one file for streams and for picture
 * sharing. The maps and the hook are meant to be loaded before the source is shared.
 */
#include "package/MappedFileSource.h"

#include <vector>

#include "config/IniStorage.h"
#include "foundation/CaseFold.h"
#include "foundation/FileStream.h"
#include "foundation/Utf8.h"
#include "package/DiskNames.h"
#include "package/PackageFormat.h"

namespace orv {

namespace {

// Only spaces are trimmed; tabs inside the key or value stay.
std::u16string_view TrimSpaces(std::u16string_view text) {
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  return text;
}

// One pair is removed, and only when both ends are quotes; a lone quote character is kept.
std::u16string_view Unquote(std::u16string_view text) {
  if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"') {
    text.remove_prefix(1);
    text.remove_suffix(1);
  }
  return text;
}

// Lines as they come from a configuration section may be indented; the maps read them from
// their first non-blank character.
std::u16string_view SkipBlanks(std::u16string_view line) {
  while (!line.empty() && (line.front() == u' ' || line.front() == u'\t')) line.remove_prefix(1);
  return line;
}

}  // namespace

// A leading ';' is dropped, so a line written as a comment still maps. An '=' inside quotes is
// skipped: ` ;"a=b" = "c d"` gives the key a=b and the value c d.
std::optional<std::pair<TWideString, TWideString>> TryParseFileMapLine(std::u16string_view line) {
  line = SkipBlanks(line);
  if (!line.empty() && line.front() == u';') line.remove_prefix(1);
  bool quoted = false;
  size_t equals = std::u16string_view::npos;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == u'"') {
      quoted = !quoted;
    } else if (line[i] == u'=' && !quoted) {
      equals = i;
      break;
    }
  }
  // A line with no unquoted '=', or with nothing after it, is no mapping; nor is a line whose key
  // or value trims to empty.
  if (equals == std::u16string_view::npos || equals + 1 == line.size()) return std::nullopt;
  const std::u16string_view key = Unquote(TrimSpaces(line.substr(0, equals)));
  const std::u16string_view value = Unquote(TrimSpaces(line.substr(equals + 1)));
  if (key.empty() || value.empty()) return std::nullopt;
  return std::pair{TWideString(key), TWideString(value)};
}

// The line must be `;"name"=code`, where the name ends at the first `"=` and the code is 1, 3, 6
// or 8. For example, `;"pics\a.jpg"=6` gives the pair (pics\a.jpg, 6).
std::optional<std::pair<TWideString, int32_t>> TryParseRotationLine(std::u16string_view line) {
  line = SkipBlanks(line);
  if (line.substr(0, 2) != u";\"") return std::nullopt;
  line.remove_prefix(2);
  const size_t end = line.find(u"\"=");
  if (end == std::u16string_view::npos || end == 0) return std::nullopt;
  const std::optional<int64_t> code = TryParseInt64(line.substr(end + 2));
  if (!code || (*code != 1 && *code != 3 && *code != 6 && *code != 8)) return std::nullopt;
  return std::pair{TWideString(line.substr(0, end)), static_cast<int32_t>(*code)};
}

// Code 1 and any other number mean no turn.
TPictureTurn TurnOfRotationCode(int32_t code) {
  switch (code) {
    case 3:
      return TPictureTurn::HalfTurn;
    case 6:
      return TPictureTurn::QuarterTurn6;
    case 8:
      return TPictureTurn::QuarterTurn8;
    default:
      return TPictureTurn::None;
  }
}

TMappedFileSource::TMappedFileSource(std::string baseFolder)
    : m_baseFolder(std::move(baseFolder)) {}

void TMappedFileSource::LoadFileMap(std::span<const TWideString> lines) {
  for (const TWideString& line : lines) {
    if (auto pair = TryParseFileMapLine(line)) {
      // The first value of a key stays: emplace leaves an existing key alone.
      m_fileMap.emplace(UpperCase(pair->first), std::move(pair->second));
    }
  }
}

// Unlike the file map, a later line for the same name replaces an earlier one. The hook is
// installed only when at least one line parsed, even if that line was code 1; with no valid lines,
// any hook already set stays.
void TMappedFileSource::LoadRotationMap(std::span<const TWideString> lines) {
  bool any = false;
  for (const TWideString& line : lines) {
    if (auto pair = TryParseRotationLine(line)) {
      m_rotationMap[UpperCase(pair->first)] = pair->second;
      any = true;
    }
  }
  if (any) {
    SetOrientationHook([this](std::u16string_view name, int32_t& width, int32_t& height) {
      return Rotation(name, width, height);
    });
  }
}

namespace {

// Every line of a section that carries text: key lines, comments and plain text lines alike.
std::vector<TWideString> SectionLines(const TCommonIniSection& section) {
  // Items with empty raw text are dropped; the parsers decide which of the remaining lines carry a
  // map entry.
  std::vector<TWideString> lines;
  for (const TCommonIniItem* item = section.First(); item != nullptr; item = item->Next()) {
    if (!item->RawLine().empty()) lines.emplace_back(item->RawLine());
  }
  return lines;
}

}  // namespace

void TMappedFileSource::LoadFileMap(const TCommonIniSection& section) {
  LoadFileMap(SectionLines(section));
}

void TMappedFileSource::LoadRotationMap(const TCommonIniSection& section) {
  LoadRotationMap(SectionLines(section));
}

// An empty map answers at once, without upper-casing the name.
std::optional<TWideString> TMappedFileSource::MappedName(std::u16string_view name) const {
  if (m_fileMap.empty()) return std::nullopt;
  auto it = m_fileMap.find(UpperCase(name));
  if (it == m_fileMap.end()) return std::nullopt;
  return it->second;
}

// Only quarter turns exchange the dimensions; a half turn keeps them. A name absent from the map
// is not turned.
TPictureTurn TMappedFileSource::Rotation(std::u16string_view name, int32_t& width,
                                         int32_t& height) const {
  auto it = m_rotationMap.find(UpperCase(name));
  if (it == m_rotationMap.end()) return TPictureTurn::None;
  const TPictureTurn turn = TurnOfRotationCode(it->second);
  if (turn == TPictureTurn::QuarterTurn6 || turn == TPictureTurn::QuarterTurn8) {
    std::swap(width, height);
  }
  return turn;
}

// Makes at most kMaxMapDepth + 1 lookups and returns the first name that has no mapping; an
// unmapped name returns itself. With A→B and B→C, A gives C. A chain still mapped after the last
// lookup, such as A→B→A, gives none.
std::optional<TWideString> TMappedFileSource::FollowMap(std::u16string_view name) const {
  TWideString current(name);
  for (int step = 0; step <= kMaxMapDepth; ++step) {
    std::optional<TWideString> next = MappedName(current);
    if (!next) return current;
    current = std::move(*next);
  }
  return std::nullopt;
}

// A chain that never ends opens nothing, so the show sees the name as missing.
TObjectPtr<TStream> TMappedFileSource::Open(std::u16string_view name) {
  std::optional<TWideString> final = FollowMap(name);
  if (!final) return nullptr;
  return OpenUnmapped(*final);
}

// Opens the name on disk as given, without consulting the map.
TObjectPtr<TStream> TMappedFileSource::OpenUnmapped(std::u16string_view name) {
  return OpenDiskFile(name, m_baseFolder);
}

// Keying on the mapped file lets two names that map to the same file share one picture. An
// unending chain keys on the name as given.
TWideString TMappedFileSource::ImageKey(std::u16string_view name) {
  std::optional<TWideString> final = FollowMap(name);
  if (!final) return TWideString(name);
  return DiskImageKey(*final, m_baseFolder);
}

// A name that resolves to no disk path opens nothing. The file is opened for reading, with reading
// shared.
TObjectPtr<TStream> OpenDiskFile(std::u16string_view name, const std::string& baseFolder) {
  const std::optional<std::string> path = ResolveDiskName(WideToUTF8(name), baseFolder);
  if (!path) return nullptr;
  try {
    return TObjectPtr<TStream>(
        new TFileStream(*path, TFileAccess::Read, TFileShare::Read, TFileCreation::OpenExisting));
  } catch (const TCommonException&) {
    // A file that exists but cannot be opened (a folder, no permission) is missing to the show.
    return nullptr;
  }
}

// Falls back to the name as given when it resolves to no path or the resolved path is not valid
// UTF-8.
TWideString DiskImageKey(std::u16string_view name, const std::string& baseFolder) {
  if (std::optional<std::string> path = ResolveDiskName(WideToUTF8(name), baseFolder)) {
    try {
      return UTF8ToWide(*path);
    } catch (const EInvalidUTF8Char&) {
    }
  }
  return TWideString(name);
}

}  // namespace orv
