#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/Text.h"

namespace orv {

// The byte layout of a show package, shared by the reader (TOrvUnpack) and the writer (orvpack).
//
//   data-file layout:     entries, directory, D (int64 LE), ".dne"                 B = 0
//   program-file layout:  stub, entries, directory, D (int64 LE), ".dne", L (int64 LE)
//                         B = S - 8 - L, L counting from B up to and including ".dne"
//
// D is the directory's position relative to the package base B; the directory (raw deflate) runs
// from B + D up to D's own eight bytes.

inline constexpr char kTrailerMagic[4] = {'.', 'd', 'n', 'e'};
inline constexpr int64_t kDataTrailerBytes = 12;     // D, ".dne"
inline constexpr int64_t kProgramTrailerBytes = 20;  // D, ".dne", L

// "_ps" and "_sz" are read as 32-bit signed integers: no position or size above this can be stored.
inline constexpr int64_t kMaxEntryField = 2147483647;

// Texts the player shows or hands to its caller as they are.
inline constexpr char kFileNotFoundText[] = "Slideshow File not Found";
inline constexpr char kFileDamagedText[] = "Slide-show File Damaged";
inline constexpr char kExecutableOpenErrorText[] = "Executable SlideShow Open Error";

// Fixed names in the directory and the package.
inline constexpr char16_t kProtectionSection[] = u"$protection$";
inline constexpr char16_t kVersionKey[] = u"orvversion";
inline constexpr char16_t kStrucPosKey[] = u"strucpos";
inline constexpr char16_t kPositionKey[] = u"_ps";
inline constexpr char16_t kSizeKey[] = u"_sz";
inline constexpr char16_t kMethodKey[] = u"_pm";
inline constexpr char16_t kProjectEntryName[] = u"Project.orv";

enum class TPackageLayout { DataFile, ProgramFile };

enum class TStorageMethod : int32_t { Stored = 0, Deflate = 1, Cipher = 2 };

// Any "_pm" value other than 1 and 2 reads as stored.
TStorageMethod StorageMethodFromValue(int32_t value);

// Where the parts of a package lie in its file; all positions absolute and 64-bit.
struct TPackageTrailer {
  TPackageLayout layout = TPackageLayout::DataFile;
  int64_t fileSize = 0;
  int64_t end = 0;              // E: S for the data-file layout, S - 8 for the program-file layout
  int64_t base = 0;             // B
  int64_t directoryPos = 0;     // P = B + D
  int64_t directoryLength = 0;  // (E - 4) - P - 8
};

enum class TTrailerStatus { Package, NotPackage, Damaged };

struct TTrailerResult {
  TTrailerStatus status = TTrailerStatus::NotPackage;
  TPackageTrailer trailer;
};

// Reads the trailer from the last min(fileSize, 20) bytes of a file. A file too short for the
// layout its magic names is not a package; values that put the base, the directory or its length
// outside the file are damage. All arithmetic is checked, so any 64-bit value from the file is
// safe.
[[nodiscard]] TTrailerResult ParseTrailer(const uint8_t* tail, size_t tailBytes, int64_t fileSize);

// The trailer bytes that follow the directory. For the data-file layout `directoryPosRel` is the
// absolute directory position; for the program-file layout `packageLength` is L.
std::string EncodeDataTrailer(int64_t directoryPos);
std::string EncodeProgramTrailer(int64_t directoryPosRel, int64_t packageLength);

// An entry name as a directory section name: "[" is written "<" and "]" is written ">", so that
// the name survives the section header syntax.
TWideString DirectorySectionName(std::u16string_view entryName);

// Integers of the directory: optional leading spaces, an optional sign, decimal digits or
// hexadecimal digits after "$", "x", "X", "0x" or "0X", nothing after; none when the text is not
// of that form or does not fit 64 bits.
[[nodiscard]] std::optional<int64_t> TryParseInt64(std::u16string_view text);

// The decimal form of a value, as the directory writes positions.
TWideString DecimalText(int64_t value);

}  // namespace orv
