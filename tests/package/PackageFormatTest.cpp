/*
 * Tests the trailer parser and the text helpers of PackageFormat. A trailer sits in the last bytes
 * of a package. In the data-file layout it is an 8-byte little-endian directory position D
 * followed by ".dne". In the program-file layout the same is followed by an 8-byte length L. Parse
 * hands ParseTrailer at most the last 20 bytes and the file size.
 */
#include "package/PackageFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace orv {
namespace {

// Casting to unsigned first gives the two's complement bytes of negative values, least significant
// byte first.
std::string Int64LE(int64_t value) {
  std::string out(8, '\0');
  for (int i = 0; i < 8; ++i)
    out[i] = static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF);
  return out;
}

TTrailerResult Parse(const std::string& file) {
  const size_t tail = std::min<size_t>(file.size(), 20);
  return ParseTrailer(reinterpret_cast<const uint8_t*>(file.data()) + file.size() - tail, tail,
                      static_cast<int64_t>(file.size()));
}

// Trailer values come from the file: every combination that puts the base, the directory or its
// length outside the file is damage, a file too short for its layout is no package at all.
TEST(PackageFormat, TrailerCases) {
  const std::string pad(100, 'x');
  struct Case {
    const char* name;
    std::string file;
    TTrailerStatus status;
    int64_t base, directoryPos, directoryLength;
  };
  // Data layout: the 112-byte file has D=40 and the directory runs up to the 12-byte trailer at
  // 100, so its length is 60. Program layout: in a 120-byte file, L=72 gives base 120-72-8=40. The
  // directory then starts at 40+10=50 and ends at the trailer at 100, so its length is 50. L=113
  // would put the base at -1, which is damage.
  const Case cases[] = {
      {"data layout", pad + Int64LE(40) + ".dne", TTrailerStatus::Package, 0, 40, 60},
      {"data, empty directory", pad + Int64LE(100) + ".dne", TTrailerStatus::Package, 0, 100, 0},
      {"program layout", pad + Int64LE(10) + ".dne" + Int64LE(72), TTrailerStatus::Package, 40, 50,
       50},
      {"program, base at 0", pad + Int64LE(0) + ".dne" + Int64LE(112), TTrailerStatus::Package, 0,
       0, 100},
      {"no magic", pad + "12345678abcd", TTrailerStatus::NotPackage, 0, 0, 0},
      {"empty file", "", TTrailerStatus::NotPackage, 0, 0, 0},
      {"only the magic", ".dne", TTrailerStatus::NotPackage, 0, 0, 0},
      {"cut data trailer", "1234567.dne", TTrailerStatus::NotPackage, 0, 0, 0},
      {"cut program trailer", "1234567.dne" + Int64LE(12), TTrailerStatus::NotPackage, 0, 0, 0},
      {"program, L beyond the file", pad + Int64LE(0) + ".dne" + Int64LE(113),
       TTrailerStatus::Damaged, 0, 0, 0},
      {"program, L negative", pad + Int64LE(0) + ".dne" + Int64LE(-1), TTrailerStatus::Damaged, 0,
       0, 0},
      {"program, L minimum",
       pad + Int64LE(0) + ".dne" + Int64LE(std::numeric_limits<int64_t>::min()),
       TTrailerStatus::Damaged, 0, 0, 0},
      {"D negative", pad + Int64LE(-1) + ".dne", TTrailerStatus::Damaged, 0, 0, 0},
      {"directory beyond the trailer", pad + Int64LE(101) + ".dne", TTrailerStatus::Damaged, 0, 0,
       0},
      {"D maximum with a base",
       pad + Int64LE(std::numeric_limits<int64_t>::max()) + ".dne" + Int64LE(72),
       TTrailerStatus::Damaged, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TTrailerResult result = Parse(c.file);
    EXPECT_EQ(result.status, c.status);
    if (c.status == TTrailerStatus::Package) {
      EXPECT_EQ(result.trailer.base, c.base);
      EXPECT_EQ(result.trailer.directoryPos, c.directoryPos);
      EXPECT_EQ(result.trailer.directoryLength, c.directoryLength);
    }
  }
}

// A file that is a program and also ends in ".dne" is read in the data-file layout.
TEST(PackageFormat, DataLayoutWinsWhenBothMagicsMatch) {
  const std::string file = std::string(40, 'x') + ".dne" + "xxxx" + Int64LE(0) + ".dne";
  const TTrailerResult result = Parse(file);
  ASSERT_EQ(result.status, TTrailerStatus::Package);
  EXPECT_EQ(result.trailer.layout, TPackageLayout::DataFile);
}

TEST(PackageFormat, EncodedTrailersParseBack) {
  const std::string data = std::string(30, 'd') + EncodeDataTrailer(30);
  EXPECT_EQ(Parse(data).trailer.directoryPos, 30);
  // In this 57-byte file, base is 57-L-8=7. The 30 bytes after the stub hold 20 bytes of entries
  // and then the directory, so the directory starts at 7+20=27 and its length is 10.
  const std::string program =
      std::string(7, 's') + std::string(30, 'd') + EncodeProgramTrailer(20, 30 + kDataTrailerBytes);
  const TTrailerResult result = Parse(program);
  ASSERT_EQ(result.status, TTrailerStatus::Package);
  EXPECT_EQ(result.trailer.layout, TPackageLayout::ProgramFile);
  EXPECT_EQ(result.trailer.base, 7);
  EXPECT_EQ(result.trailer.directoryPos, 27);
  EXPECT_EQ(result.trailer.directoryLength, 10);
}

TEST(PackageFormat, Int64Texts) {
  struct Case {
    std::u16string text;
    std::optional<int64_t> value;
  };
  // Leading spaces and "+" are allowed, and "$", "0x" or "x" prefixes hexadecimal. Any trailing
  // character, including a space, or a value outside int64_t rejects the text.
  const Case cases[] = {
      {u"0", 0},
      {u"  42", 42},
      {u"+7", 7},
      {u"-9223372036854775808", std::numeric_limits<int64_t>::min()},
      {u"9223372036854775807", std::numeric_limits<int64_t>::max()},
      {u"9223372036854775808", std::nullopt},
      {u"$FF", 255},
      {u"0x10", 16},
      {u"x1f", 31},
      {u"", std::nullopt},
      {u"-", std::nullopt},
      {u"12 ", std::nullopt},
      {u"1.5", std::nullopt},
      {u"0x", std::nullopt},
      {u"12a", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(TryParseInt64(c.text), c.value);
  }
}

TEST(PackageFormat, SectionNamesReplaceBrackets) {
  // Every bracket is replaced, not only matched pairs, as the lone "]" in "b]" shows.
  EXPECT_EQ(DirectorySectionName(u"C:\\a[1]\\b].jpg"), u"C:\\a<1>\\b>.jpg");
}

}  // namespace
}  // namespace orv
