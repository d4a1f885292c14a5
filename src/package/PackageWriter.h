#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/CommonException.h"
#include "foundation/Text.h"
#include "package/PackageFormat.h"

namespace orv {

// A package that cannot be written as asked; the message says which entry and why.
ORV_EXCEPTION(EPackageWriteError, TCommonException);

// One entry to write: its name in the package and its bytes, either from a file or given.
struct TPackInput {
  TWideString name;
  std::string sourcePath;  // read from this file when not empty
  std::string bytes;       // the content otherwise
  TStorageMethod method = TStorageMethod::Stored;
};

struct TPackOptions {
  TPackageLayout layout = TPackageLayout::DataFile;
  std::string stubPath;            // program-file layout: the program the package is appended to
  std::optional<std::string> key;  // required when an entry is enciphered
  std::string version;             // "orvversion"
  // Told about choices the writer made on its own (a large entry stored instead of deflated).
  std::function<void(const std::string&)> note;
};

// Refuses names the reader could not find again or that would break the directory: empty names,
// line breaks, leading or trailing blanks, "$protection$", and two names that become one after
// "[" -> "<", "]" -> ">" and case folding. Raises EPackageWriteError.
void CheckPackageNames(const std::vector<TPackInput>& entries);

// Writes a package to `outPath` (through a temporary file renamed at the end, so a failure never
// leaves half a package under that name). Positions are written relative to the package base,
// so the package opens whatever program precedes it. Entries are written in the given order,
// which is the directory's order. Refuses positions or sizes that do not fit the directory's
// 32-bit fields. A deflated entry is decoded whole into memory when read, so an entry larger than
// a memory stream can hold is stored instead (and `note` says so). Raises EPackageWriteError,
// or the file errors of the streams.
void WritePackage(const std::string& outPath, const std::vector<TPackInput>& entries,
                  const TPackOptions& options);

// The same into memory (data-file layout, or the program layout after `stub`), for tests.
std::string BuildPackage(const std::vector<TPackInput>& entries, const TPackOptions& options,
                         const std::string& stub = {});

}  // namespace orv
