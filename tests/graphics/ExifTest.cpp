/*
 * Checks that TExif pulls the image description, date and user comment out of a JPEG's EXIF block.
 * It compares against exiftool's reading of files that exiftool wrote, and against blocks built
 * here by hand; damaged or missing data must leave every text empty rather than fault.
 * JpegWithExif lays out a minimal little-endian TIFF block with two one-entry directories, so
 * every offset is known and the damage cases can patch fixed positions. The last test checks
 * TCacheStream, which copies from its source only as far as reads and seeks reach and clamps
 * positions to the source's size.
 */
#include "graphics/Exif.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "graphics/CacheStream.h"
#include "graphics/PictureTestUtil.h"
#include "graphics/StoreTestUtil.h"

namespace orv {
namespace {

using test::StreamOf;

// Strips every trailing newline and carriage return, so a line of tool output compares equal
// however the tool ended it; an empty string stays empty.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The texts read agree with the outside tool's reading of files it wrote itself, in both byte
// orders, with short values held inside their entries and long ones behind offsets.
TEST(Exif, TextsAgreeWithOutsideTool) {
  if (!test::ToolAvailable("exiftool")) GTEST_SKIP() << "exiftool not installed";
  test::TTempDir dir("exif");
  struct {
    const char* name;
    std::string order;
    std::string description;
    std::string comment;
  } cases[] = {
      {"little-endian", "II", "A lake at dawn, seen from the north shore", "Taken on a tripod"},
      {"big-endian", "MM", "Lake", "Hi"},
      {"short description inside the entry", "II", "abc", "comment of some length"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.File("photo.jpg");
    std::filesystem::remove(file);
    std::filesystem::copy_file(test::DataPath("photo_grey.jpg"), file);
    // Rewrites the copy in place in the chosen byte order. The long description needs more than
    // four bytes and is stored behind an offset, while "abc" plus its terminating zero fits inside
    // the entry itself.
    ASSERT_TRUE(test::RunCommand("exiftool -q -overwrite_original -ExifByteOrder=" +
                                 std::string(c.order == "MM" ? "Big-endian" : "Little-endian") +
                                 " '-ImageDescription=" + c.description +
                                 "' '-ModifyDate=2024:05:06 07:08:09' '-UserComment=" + c.comment +
                                 "' '" + file + "'"));
    // One value per line, in the order asked.
    auto output =
        test::RunCommand("exiftool -s3 -ImageDescription -ModifyDate -UserComment '" + file + "'");
    ASSERT_TRUE(output.has_value());
    std::vector<std::string> lines;
    size_t start = 0;
    // Only lines ending in a newline are collected; a last line without one would be dropped and
    // the size check below would fail.
    for (size_t end; (end = output->find('\n', start)) != std::string::npos; start = end + 1) {
      lines.push_back(Trimmed(output->substr(start, end - start)));
    }
    ASSERT_EQ(lines.size(), 3u);
    auto stream = StreamOf(test::ReadFileBytes(file));
    TExif exif;
    exif.ReadFromStream(*stream);
    EXPECT_EQ(exif.Description(), lines[0]);
    EXPECT_EQ(exif.DateTime(), lines[1]);
    EXPECT_EQ(exif.UserComment(), lines[2]);
    EXPECT_EQ(exif.Description(), c.description);
  }
}

// A little-endian EXIF block of one directory entry per text, built by hand.
std::vector<uint8_t> JpegWithExif(const std::vector<uint8_t>& comment, bool withApp0) {
  // TIFF header: "II" for little-endian, the magic 42, then IFD0's offset 8. Every offset in this
  // block counts from the block's own start.
  std::vector<uint8_t> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0};
  auto put16 = [&](uint32_t v) { tiff.insert(tiff.end(), {uint8_t(v), uint8_t(v >> 8)}); };
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) tiff.push_back(uint8_t(v >> (8 * i)));
  };
  // IFD0 at 8: one entry pointing to the Exif directory at 26.
  put16(1);
  // Tag 0x8769 of type 4 (a 32-bit value) with count 1, whose value is the start of the Exif
  // directory: 8 + 2 (entry count) + 12 (entry) + 4 (next-directory link) = 26.
  put16(0x8769), put16(4), put32(1), put32(26);
  put32(0);
  // Exif directory at 26: the user comment, stored at 44.
  put16(1);
  // Tag 0x9286 (user comment) of type 7, raw bytes, with its data at 26 + 18 = 44, right after
  // this directory's link; every case stores more than four bytes, so the data sits behind the
  // offset.
  put16(0x9286), put16(7), put32(uint32_t(comment.size())), put32(44);
  put32(0);
  tiff.insert(tiff.end(), comment.begin(), comment.end());

  std::vector<uint8_t> jpeg = {0xFF, 0xD8};
  // The optional JFIF APP0 puts the EXIF APP1 second, so the reader has to step over segments; its
  // length 16 counts its own two length bytes.
  if (withApp0) {
    jpeg.insert(jpeg.end(), {0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
  }
  // The APP1 length counts its two length bytes and the six-byte "Exif\0\0" prefix, but not the FF
  // E1 marker.
  const size_t length = 2 + 6 + tiff.size();
  jpeg.insert(jpeg.end(), {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length)});
  jpeg.insert(jpeg.end(), {'E', 'x', 'i', 'f', 0, 0});
  jpeg.insert(jpeg.end(), tiff.begin(), tiff.end());
  jpeg.insert(jpeg.end(), {0xFF, 0xD9});
  return jpeg;
}

std::vector<uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

TEST(Exif, UserCommentRules) {
  struct {
    const char* name;
    std::vector<uint8_t> stored;
    std::string want;
  } cases[] = {
      {"ASCII marker, zero bytes and a word", Bytes(std::string("ASCII\0\0\0word", 12)), "word"},
      {"zeros inside become spaces", Bytes(std::string("ASCII\0\0\0two\0words\0\0", 19)),
       "two words"},
      {"no marker", Bytes("plain text   "), "plain text"},
      {"only the marker", Bytes(std::string("ASCII\0\0\0", 8)), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case runs with and without APP0, which moves the TIFF block 18 bytes later in the file.
    for (bool app0 : {false, true}) {
      auto stream = StreamOf(JpegWithExif(c.stored, app0));
      TExif exif;
      exif.ReadFromStream(*stream);
      EXPECT_EQ(exif.UserComment(), c.want);
      EXPECT_EQ(exif.Description(), "");
    }
  }
}

// Files without EXIF, cut short, or whose offsets point anywhere give what was found, never a
// fault.
TEST(Exif, DamagedOrMissingDataGivesEmptyTexts) {
  std::vector<uint8_t> good = JpegWithExif(Bytes("a comment of some length"), true);
  std::vector<uint8_t> badOffset = good;
  // 20 (SOI and APP0) + 10 (APP1 marker, length and prefix) + 8 (TIFF header) + 2 (entry count) +
  // 8 (tag, type and count) is the first byte of the Exif directory offset; together with the byte
  // three later, the offset becomes 0x7F0000FF, far past the file.
  badOffset[20 + 10 + 8 + 2 + 8] = 0xFF;  // the Exif directory's offset, high bytes
  badOffset[20 + 10 + 8 + 2 + 11] = 0x7F;
  struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"not a JPEG", Bytes("GIF89a")},
      {"no APP1", test::ReadFileBytes(test::DataPath("photo_progressive.jpg"))},
      {"cut inside the directory", std::vector<uint8_t>(good.begin(), good.begin() + 45)},
      {"offset beyond the file", badOffset},
  };
  // The 45-byte cut ends 15 bytes into the TIFF block, five bytes into IFD0's only entry, before
  // its offset value.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stream = StreamOf(c.bytes);
    TExif exif;
    exif.ReadFromStream(*stream);
    EXPECT_EQ(exif.UserComment(), "");
    EXPECT_EQ(exif.Description(), "");
    EXPECT_EQ(exif.DateTime(), "");
  }
}

// The cache stream holds only what was asked for, and serves seeks back without the source.
TEST(CacheStream, FetchesOnDemand) {
  std::vector<uint8_t> bytes(100000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7);
  auto source = StreamOf(bytes);
  TCacheStream cache(*source);
  uint8_t b[4];
  ASSERT_EQ(cache.Read(b, 4), 4u);
  // GetSize reports what has been cached, not the source's size: 4 after reading four bytes.
  EXPECT_EQ(cache.GetSize(), 4);
  cache.SetPosition(5000);
  // Seeking forward alone extends the cached size to the new position.
  EXPECT_EQ(cache.GetSize(), 5000);
  ASSERT_EQ(cache.Read(b, 1), 1u);
  EXPECT_EQ(b[0], uint8_t(5000 * 7));
  // Seeking back to 1 is served from the cache; byte 1 holds 1 * 7.
  cache.SetPosition(1);
  ASSERT_EQ(cache.Read(b, 1), 1u);
  EXPECT_EQ(b[0], 7);
  // A seek past the end clamps to the source's 100000 bytes, after which Read gives 0 bytes and
  // Write accepts none.
  cache.SetPosition(200000);
  EXPECT_EQ(cache.GetPosition(), 100000);
  EXPECT_EQ(cache.Read(b, 4), 0u);
  EXPECT_EQ(cache.Write(b, 4), 0u);
}

}  // namespace
}  // namespace orv
