#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/IniFile.h"
#include "foundation/CommonObject.h"
#include "foundation/FileStream.h"
#include "foundation/Text.h"
#include "package/PackageFormat.h"
#include "package/PackageKey.h"

namespace orv {

// The parsed directory of a package, shared by the reader and whoever still reads entries. Only
// read after loading, so any thread may look entries up.
class TUnpackStruc : public TCommonRefObject {
 public:
  ORV_CLASS_NAME(TUnpackStruc)
  TIniFile& Directory() { return m_directory; }
  const TIniFile& Directory() const { return m_directory; }

 private:
  TIniFile m_directory;
};

// Where an entry's stored bytes lie in the package file.
struct TEntryInfo {
  int64_t position = 0;  // absolute, relocation applied
  int64_t size = 0;
  TStorageMethod method = TStorageMethod::Stored;
};

// The package reader: finds the trailer of a program file or data file, inflates and parses the
// directory, works out how far the package moved since it was written, and finds entries. The
// package file stays open while the reader lives; entries are read through handles of their own
// (OpenPackageFile), so the reader itself is only read after opening and serves any thread.
class TOrvUnpack : public TCommonObject {
 public:
  ORV_CLASS_NAME(TOrvUnpack)
  // Opens at once. Never throws: a failure leaves the reader closed with LastError set ("Slideshow
  // File not Found", "Slide-show File Damaged") or empty when the file is not a package.
  explicit TOrvUnpack(std::string fileName, TPackageKeySetting key = PackageKeyFromEnvironment());

  bool IsOpen() const { return m_file != nullptr; }
  const TWideString& LastError() const { return m_lastError; }
  const TWideString& PackageVersion() const { return m_packageVersion; }
  int64_t RelocationDelta() const { return m_relocationDelta; }
  const TPackageTrailer& Trailer() const { return m_trailer; }
  const std::string& FileName() const { return m_fileName; }
  const TPackageKeySetting& Key() const { return m_key; }

  // The entry's place, or none when the directory has no such entry (names compared without
  // regard to case, "[" and "]" standing for "<" and ">"), or when its "_ps" or "_sz" is
  // missing, not an integer or negative.
  std::optional<TEntryInfo> FindEntry(std::u16string_view name) const;
  // The entry names as the directory writes them, in directory order.
  std::vector<TWideString> EntryNames() const;

  // A new read-only stream on the package file; none when it cannot be opened or the reader is
  // closed. The caller owns it.
  TObjectPtr<TFileStream> OpenPackageFile() const;

  // Releases the directory and the file.
  void Close();

 private:
  void Open();

  std::string m_fileName;
  TObjectPtr<TFileStream> m_file;
  TPackageTrailer m_trailer;
  int64_t m_relocationDelta = 0;
  TRef<TUnpackStruc> m_struc;
  TWideString m_packageVersion;
  TWideString m_lastError;
  TPackageKeySetting m_key;
};

}  // namespace orv
