#include "foundation/FileStream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "foundation/MemoryStream.h"

namespace orv {
namespace {

class FileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = std::filesystem::path(ORV_BINARY_DIR) / "FileStreamTest" /
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }
  std::string PathOf(const char* name) const { return (m_dir / name).string(); }

  std::filesystem::path m_dir;
};

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>((i * 131) ^ (i >> 9));
  return bytes;
}

// Reads of every size, small ones through the read-ahead and large ones past it, mixed with
// seeks, deliver the file's bytes at the stream's position.
TEST_F(FileStreamTest, MixedReadsAndSeeksDeliverTheFile) {
  const std::vector<uint8_t> bytes = Pattern(100000);
  const std::string path = PathOf("data.bin");
  {
    TFileStream out(path, TFileAccess::Write, TFileShare::None, TFileCreation::CreateNew);
    out.WriteExact(bytes.data(), bytes.size());
  }
  TFileStream in(path, TFileAccess::Read, TFileShare::Read, TFileCreation::OpenExisting);
  EXPECT_EQ(in.GetSize(), 100000);
  std::vector<uint8_t> got(bytes.size());
  const size_t pieces[] = {1, 256, 7, 20000, 300, 16384, 3, 40000};
  size_t at = 0;
  for (size_t i = 0; at < bytes.size(); ++i) {
    const size_t piece = pieces[i % std::size(pieces)];
    const size_t n = in.Read(got.data() + at, piece);
    ASSERT_EQ(n, std::min(piece, bytes.size() - at)) << "at " << at;
    at += n;
  }
  EXPECT_EQ(got, bytes);
  EXPECT_EQ(in.Read(got.data(), 10), 0u);

  for (int64_t position : {int64_t{99999}, int64_t{5}, int64_t{50000}, int64_t{16383}}) {
    SCOPED_TRACE(position);
    in.SetPosition(position);
    EXPECT_EQ(in.ReadByte(), bytes[static_cast<size_t>(position)]);
    EXPECT_EQ(in.GetPosition(), position + 1);
  }
  in.SetPosition(200000);
  EXPECT_EQ(in.Read(got.data(), 1), 0u);
  EXPECT_THROW(in.SetPosition(-1), EStreamSeekError);
}

// A write is seen by the next read even where the read-ahead held the old bytes.
TEST_F(FileStreamTest, WritesAreSeenByLaterReads) {
  TFileStream file(PathOf("rw.bin"), TFileAccess::ReadWrite, TFileShare::None,
                   TFileCreation::CreateAlways);
  file.WriteAnsi("0123456789");
  file.SetPosition(0);
  EXPECT_EQ(file.ReadByte(), '0');  // fills the read-ahead
  file.SetPosition(5);
  file.WriteAnsi("ab");
  file.SetPosition(4);
  std::string text(4, ' ');
  EXPECT_EQ(file.ReadAnsiChars(text, 0, 4), 4u);
  EXPECT_EQ(text, "4ab7");
  file.SetSize(3);
  EXPECT_EQ(file.GetSize(), 3);
  EXPECT_EQ(file.GetPosition(), 3);
}

// Open failures raise EFileError with the system's text and leave no file open; creation modes
// behave as their names say.
TEST_F(FileStreamTest, OpenModesAndFailures) {
  const std::string path = PathOf("f.txt");
  TFileStream file;
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.Read(nullptr, 0), 0u);
  EXPECT_THROW(file.Open(path, TFileAccess::Read, TFileShare::Read, TFileCreation::OpenExisting),
               EFileError);
  EXPECT_THROW(
      file.Open(path, TFileAccess::Write, TFileShare::Read, TFileCreation::TruncateExisting),
      EFileError);
  file.Open(path, TFileAccess::Write, TFileShare::None, TFileCreation::OpenAlways);
  file.WriteAnsi("abc");
  file.Close();
  try {
    file.Open(path, TFileAccess::Write, TFileShare::None, TFileCreation::CreateNew);
    FAIL() << "CreateNew opened an existing file";
  } catch (const EFileError& e) {
    EXPECT_EQ(e.Code(), EEXIST);
    EXPECT_NE(e.Message().find(path), std::string::npos);
    EXPECT_NE(e.Message().find("File exists"), std::string::npos);
  }
  EXPECT_FALSE(file.IsOpen());
  EXPECT_THROW(
      file.Open(m_dir.string(), TFileAccess::Read, TFileShare::Read, TFileCreation::OpenExisting),
      EFileError);

  // A link at the last component is refused on request.
  const std::string link = PathOf("link.txt");
  std::filesystem::create_symlink(path, link);
  EXPECT_THROW(file.Open(link, TFileAccess::Read, TFileShare::Read, TFileCreation::OpenExisting,
                         TFollowLinks::No),
               EFileError);
  file.Open(link, TFileAccess::Read, TFileShare::Read, TFileCreation::OpenExisting);
  EXPECT_EQ(file.GetSize(), 3);
  EXPECT_EQ(::fcntl(file.Handle(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
}

// A read-only file refuses writes with EStreamWriteError carrying the system's text.
TEST_F(FileStreamTest, WriteToReadOnlyFileRaises) {
  const std::string path = PathOf("ro.txt");
  TFileStream(path, TFileAccess::Write, TFileShare::None, TFileCreation::CreateNew).WriteAnsi("x");
  TFileStream file(path, TFileAccess::Read, TFileShare::Read, TFileCreation::OpenExisting);
  EXPECT_THROW(file.WriteByte(1), EStreamWriteError);
}

// Copies into a file move every byte, in small pieces up to 1 MiB and large ones above.
TEST_F(FileStreamTest, CopyFromMovesEverything) {
  TMemoryStream source;
  const std::vector<uint8_t> bytes = Pattern(3 * 1048576 + 17);
  source.WriteExact(bytes.data(), bytes.size());
  source.SetPosition(0);
  TFileStream file(PathOf("copy.bin"), TFileAccess::ReadWrite, TFileShare::None,
                   TFileCreation::CreateNew);
  EXPECT_EQ(file.CopyFrom(source, 1000), 1000);
  EXPECT_EQ(file.CopyFrom(source, INT64_MAX), static_cast<int64_t>(bytes.size()) - 1000);
  TMemoryStream back;
  back.LoadFrom(file);
  ASSERT_EQ(back.GetSize(), static_cast<int64_t>(bytes.size()));
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), back.Memory()));
  EXPECT_EQ(TFileStream().CopyFrom(source, 10), 0);
}

}  // namespace
}  // namespace orv
