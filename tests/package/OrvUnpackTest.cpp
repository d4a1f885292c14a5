/*
 * Tests TOrvUnpack, the reader of packed slide-show files, mostly through TPackedFileSource, which
 * wraps a reader and opens its entries as streams. Round trips use BuildPackage from
 * PackageWriter. Damage cases use hand-made files, so each trailer, directory value or entry can
 * be set directly. The checks cover both layouts, every storage method, and the key that
 * enciphered entries need. They also cover the relocation of absolute positions in program files
 * and the error text given for each kind of damage.
 */
#include "package/OrvUnpack.h"

#include <gtest/gtest.h>

#include "PackageTestFiles.h"
#include "foundation/CaseFold.h"
#include "foundation/Utf8.h"
#include "package/PackageWriter.h"
#include "package/PackedFileSource.h"

namespace orv {
namespace {

using test::HandMadePackage;
using test::ReadFile;
using test::TTempFolder;
using test::WriteFile;

// Thirty-two hexadecimal characters, the form the key error in CipherWithoutKeyFailsClearly asks
// for.
constexpr char kKey[] = "0123456789abcdef0123456789ABCDEF";

// Reads until Read returns 0; a small piece size makes the stream serve many short reads.
std::string ReadAll(TStream& stream, size_t piece = 1 << 16) {
  std::string out;
  std::string buffer(piece, '\0');
  for (;;) {
    const size_t n = stream.Read(buffer.data(), piece);
    if (n == 0) break;
    out.append(buffer.data(), n);
  }
  return out;
}

// Deterministic bytes, so a written entry can be rebuilt for comparison from its size alone.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
  return bytes;
}

// One entry per storage method, a name with "[" that the directory must rewrite, and an empty
// entry.
std::vector<TPackInput> SampleEntries() {
  return {
      {u"Project.orv", {}, "[Main]\r\nOrvVersion=5\r\n", TStorageMethod::Stored},
      {u"C:\\pics\\a[1].jpg", {}, Pattern(70000), TStorageMethod::Deflate},
      {u"C:\\music\\song.mp3", {}, Pattern(5000), TStorageMethod::Cipher},
      {u"empty", {}, "", TStorageMethod::Stored},
  };
}

// The second argument names where the key came from; it appears in the key error text, as
// CipherWithoutKeyFailsClearly shows with "ORV_PACKAGE_KEY".
TPackageKeySetting Key() {
  return PackageKeyFromText(kKey, "test");
}

// Every entry of a package written in either layout reads back byte for byte, by any case of its
// name and with "[" in it; a stub of any length before a program-file package does not matter.
TEST(OrvUnpack, ReadsWhatTheWriterWrote) {
  TTempFolder folder("roundtrip");
  TPackOptions options;
  options.key = kKey;
  options.version = "9.1";
  struct Layout {
    const char* name;
    std::string stub;
  };
  // The 12345-byte stub makes the trailer's base nonzero, so every position the reader computes
  // must be offset by it.
  const Layout layouts[] = {{"data file", ""}, {"program file", std::string(12345, 'M')}};
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    const std::string path = folder.File("p.pkg");
    WriteFile(path, BuildPackage(SampleEntries(), options, layout.stub));
    // The reader is made with new and handed to the source with true; this test never deletes it.
    auto* reader = new TOrvUnpack(path, Key());
    ASSERT_TRUE(reader->IsOpen()) << WideToUTF8(reader->LastError());
    EXPECT_EQ(reader->PackageVersion(), u"9.1");
    EXPECT_EQ(reader->Trailer().base, static_cast<int64_t>(layout.stub.size()));
    TRef<TPackedFileSource> source = MakeRef<TPackedFileSource>(reader, true);
    for (const TPackInput& input : SampleEntries()) {
      SCOPED_TRACE(WideToUTF8(input.name));
      // Opening by the upper-case name checks that lookup ignores case.
      TObjectPtr<TStream> stream = source->Open(UpperCase(input.name));
      ASSERT_TRUE(stream);
      EXPECT_EQ(stream->GetSize(), static_cast<int64_t>(input.bytes.size()));
      EXPECT_EQ(ReadAll(*stream), input.bytes);
    }
    // Entry names come from directory section names, where "[" and "]" become "<" and ">".
    EXPECT_EQ(reader->EntryNames(), (std::vector<TWideString>{u"Project.orv", u"C:\\pics\\a<1>.jpg",
                                                              u"C:\\music\\song.mp3", u"empty"}));
    EXPECT_FALSE(source->Open(u"C:\\pics\\missing.jpg"));
    // Pictures of a package are shared whatever the case of the name.
    EXPECT_EQ(source->ImageKey(u"c:\\PICS\\a[1].JPG"), source->ImageKey(u"C:\\pics\\a[1].jpg"));
  }
}

// Enciphered bytes come out the same whatever piece sizes the reader uses.
TEST(OrvUnpack, CipherReadsAreIndependentOfPieceSize) {
  TTempFolder folder("cipher");
  TPackOptions options;
  options.key = kKey;
  const std::string path = folder.File("p.pkg");
  WriteFile(path, BuildPackage(SampleEntries(), options));
  TRef<TPackedFileSource> source = MakeRef<TPackedFileSource>(new TOrvUnpack(path, Key()), true);
  TObjectPtr<TStream> whole = source->OpenEntry(u"C:\\music\\song.mp3", TLoadHookUse::None);
  // The two streams differ in load-hook use. The second is read in 7-byte pieces, so piece edges
  // fall at many offsets inside the enciphered data.
  TObjectPtr<TStream> pieces = source->OpenEntry(u"C:\\music\\song.mp3", TLoadHookUse::Attach);
  EXPECT_EQ(ReadAll(*whole), Pattern(5000));
  EXPECT_EQ(ReadAll(*pieces, 7), Pattern(5000));
}

TEST(OrvUnpack, CipherWithoutKeyFailsClearly) {
  TTempFolder folder("nokey");
  TPackOptions options;
  options.key = kKey;
  const std::string path = folder.File("p.pkg");
  WriteFile(path, BuildPackage(SampleEntries(), options));
  TRef<TPackedFileSource> source = MakeRef<TPackedFileSource>(
      new TOrvUnpack(path, PackageKeyFromText("not a key", "ORV_PACKAGE_KEY")), true);
  try {
    source->Open(u"C:\\music\\song.mp3");
    FAIL() << "opened without a key";
  } catch (const EPackageKeyError& e) {
    EXPECT_NE(e.Message().find("ORV_PACKAGE_KEY is not 32 hexadecimal characters"),
              std::string::npos)
        << e.Message();
  }
  // Other entries still read.
  EXPECT_TRUE(source->Open(u"Project.orv"));
}

// A program file whose stub grew or shrank still opens when its positions were recorded as
// absolute: the directory's recorded position tells how far everything moved. A stub cut so far
// that the recorded position lies beyond the found one is damage.
TEST(OrvUnpack, RelocatedAbsolutePositions) {
  TTempFolder folder("relocate");
  const std::string body = "0123456789";
  // As written after a 100-byte stub: "_ps" and "strucpos" count from the start of that file.
  const std::string directory = "[x]\r\n_ps=100\r\n_sz=10\r\n[$protection$]\r\nstrucpos=110\r\n";
  struct Case {
    const char* name;
    size_t stubBytes;
    bool opens;
    int64_t delta;
  };
  // With a 150-byte stub the directory is found at 160 while strucpos says 110, so every recorded
  // position moves by 50 and "_ps=100" reads from 150. With a 60-byte stub the directory is found
  // at 70, before the recorded 110, which counts as damage.
  const Case cases[] = {
      {"as written", 100, true, 0},
      {"stub grew", 150, true, 50},
      {"stub shrank", 60, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.File("p.exe");
    WriteFile(path, test::HandMadeProgramPackage(std::string(c.stubBytes, 'S'), body, directory));
    auto* reader = new TOrvUnpack(path);
    TRef<TPackedFileSource> source = MakeRef<TPackedFileSource>(reader, true);
    ASSERT_EQ(reader->IsOpen(), c.opens);
    if (!c.opens) {
      EXPECT_EQ(reader->LastError(), u"Slide-show File Damaged");
      continue;
    }
    EXPECT_EQ(reader->RelocationDelta(), c.delta);
    TObjectPtr<TStream> stream = source->Open(u"X");
    ASSERT_TRUE(stream);
    EXPECT_EQ(ReadAll(*stream), body);
  }
}

// Whatever the damage, opening gives the right text and never crashes or hangs.
TEST(OrvUnpack, DamagedPackages) {
  TTempFolder folder("damaged");
  const std::string good = HandMadePackage("abc", "[a]\r\n_ps=0\r\n_sz=3\r\n");
  const std::string body = "abc";
  // A program-file package whose L is replaced.
  auto withLength = [&](int64_t length) {
    std::string file = test::HandMadeProgramPackage("stub", body, "[a]\r\n");
    // The last 8 bytes of a program trailer hold L, so only they are replaced and the rest of the
    // file stays as built.
    const std::string trailer = EncodeProgramTrailer(0, length);
    file.replace(file.size() - 8, 8, trailer.substr(trailer.size() - 8));
    return file;
  };
  struct Case {
    const char* name;
    std::string file;       // "<missing>": no file at all
    const char16_t* error;  // null: opens
  };
  // An empty or cut file is no package at all and gives empty error text, unlike damage. A
  // strucpos equal to the directory position 3 opens. A strucpos of 4, text with a trailing
  // letter, or the most negative integer is damage.
  const Case cases[] = {
      {"good", good, nullptr},
      {"strucpos equal", HandMadePackage(body, "[$protection$]\r\nstrucpos=3\r\n"), nullptr},
      {"missing file", "<missing>", u"Slideshow File not Found"},
      {"empty file", "", u""},
      {"cut trailer", good.substr(0, good.size() - 3), u""},
      {"L beyond the file", withLength(1000), u"Slide-show File Damaged"},
      {"L negative", withLength(-1), u"Slide-show File Damaged"},
      {"directory beyond the file", body + "xx" + EncodeDataTrailer(6), u"Slide-show File Damaged"},
      {"negative directory position", body + EncodeDataTrailer(-3), u"Slide-show File Damaged"},
      {"corrupt deflate", body + "\xFF\xFF\xFF\xFF" + EncodeDataTrailer(3),
       u"Slide-show File Damaged"},
      {"directory cut short",
       [&] {
         std::string d = test::RawDeflate(std::string(2000, 'k') + "[a]\r\n");
         return body + d.substr(0, d.size() / 2) + EncodeDataTrailer(3);
       }(),
       u"Slide-show File Damaged"},
      {"empty directory", body + test::RawDeflate("") + EncodeDataTrailer(3),
       u"Slide-show File Damaged"},
      {"strucpos larger than P", HandMadePackage(body, "[$protection$]\r\nstrucpos=4\r\n"),
       u"Slide-show File Damaged"},
      {"strucpos not an integer", HandMadePackage(body, "[$protection$]\r\nstrucpos=3a\r\n"),
       u"Slide-show File Damaged"},
      {"strucpos of minimum value",
       HandMadePackage(body, "[$protection$]\r\nstrucpos=-9223372036854775808\r\n"),
       u"Slide-show File Damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.File("d.pkg");
    // Removing the file first keeps the missing-file case from finding the previous iteration's
    // file.
    std::filesystem::remove(path);
    if (c.file != "<missing>") WriteFile(path, c.file);
    TOrvUnpack reader(path);
    EXPECT_EQ(reader.IsOpen(), c.error == nullptr);
    if (c.error != nullptr) {
      EXPECT_EQ(WideToUTF8(reader.LastError()), WideToUTF8(c.error));
      // A failed open must leave no entries behind.
      EXPECT_TRUE(reader.EntryNames().empty());
      EXPECT_FALSE(reader.FindEntry(u"a"));
    }
  }
}

// Entries whose directory values are wrong are not found, or fail with a stream error when read.
TEST(OrvUnpack, DamagedEntries) {
  TTempFolder folder("entries");
  // The body is ten digits, then a deflated "inflated" at position 10, then 8 bytes of text that
  // are not valid deflate, which the last entry points at.
  const std::string body = "0123456789" + test::RawDeflate("inflated") + "garbage!";
  const std::string directory =
      "[negative size]\r\n_ps=0\r\n_sz=-5\r\n"
      "[negative position]\r\n_ps=-1\r\n_sz=5\r\n"
      "[no position]\r\n_sz=5\r\n"
      "[not a number]\r\n_ps=ten\r\n_sz=5\r\n"
      "[beyond the file]\r\n_ps=5\r\n_sz=100000\r\n"
      "[hex]\r\n_ps=$2\r\n_sz=0x3\r\n"
      "[unknown method]\r\n_ps=0\r\n_sz=4\r\n_pm=7\r\n"
      "[deflated]\r\n_ps=10\r\n_sz=" +
      std::to_string(test::RawDeflate("inflated").size()) +
      "\r\n_pm=1\r\n"
      "[corrupt deflate]\r\n_ps=" +
      std::to_string(body.size() - 8) + "\r\n_sz=8\r\n_pm=1\r\n";
  const std::string path = folder.File("e.pkg");
  WriteFile(path, HandMadePackage(body, directory));
  auto* reader = new TOrvUnpack(path);
  ASSERT_TRUE(reader->IsOpen());
  TRef<TPackedFileSource> source = MakeRef<TPackedFileSource>(reader, true);

  // Entries with a negative size or position, no position, or a non-numeric one are dropped when
  // the directory is read, so they behave like a name that is not there.
  for (const char16_t* name :
       {u"negative size", u"negative position", u"no position", u"not a number", u"missing"}) {
    SCOPED_TRACE(WideToUTF8(name));
    EXPECT_FALSE(reader->FindEntry(name));
    EXPECT_FALSE(source->Open(name));
  }
  // "$2" and "0x3" are hexadecimal, so the entry is bytes 2 to 4 of the body. An unknown _pm of 7
  // reads the bytes unchanged.
  EXPECT_EQ(ReadAll(*source->Open(u"hex")), "234");
  EXPECT_EQ(ReadAll(*source->Open(u"unknown method")), "0123");
  EXPECT_EQ(ReadAll(*source->Open(u"deflated")), "inflated");
  // These two entries are found, but opening them raises: one runs past the end of the file, the
  // other fails to inflate.
  EXPECT_THROW(source->Open(u"beyond the file"), EStreamError);
  EXPECT_THROW(source->Open(u"corrupt deflate"), TCommonException);
}

}  // namespace
}  // namespace orv
