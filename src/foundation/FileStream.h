#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/Stream.h"

namespace orv {

// A file that cannot be opened or created. The message names the file and carries the system's
// error text; Code() is the errno value.
class EFileError : public EOSError {
 public:
  EFileError(int code, std::string message) : EOSError(code, std::move(message)) {}
  std::string ClassName() const override { return "EFileError"; }
};

enum class TFileAccess { Read, Write, ReadWrite };
// What other openers may do meanwhile. Kept for callers' intent: Linux has no mandatory sharing
// modes, so it does not change how the file is opened.
enum class TFileShare { None, Read, Write, ReadWrite };
enum class TFileCreation {
  CreateNew,         // fails when the file exists
  CreateAlways,      // creates, or empties an existing file
  OpenExisting,      // fails when the file is missing
  OpenAlways,        // opens, or creates a missing file
  TruncateExisting,  // empties an existing file, fails when it is missing
};
// Whether a symbolic link at the last component of the name is followed.
enum class TFollowLinks { Yes, No };

// A stream over an operating-system file. Reads go through a small buffer, so that the many
// small reads of entry streams stay cheap; large reads bypass it. Positions are the stream's own
// (pread and pwrite), so a file stream never depends on the descriptor's offset. Descriptors are
// opened close-on-exec. Errors inside the stream operations raise EStreamError (EStreamSeekError
// for SetPosition) with the system's text.
class TFileStream : public TStream {
 public:
  ORV_CLASS_NAME(TFileStream)

  // A stream without a file: reads and writes move nothing until Open succeeds.
  TFileStream() = default;
  // Opens at once; raises EFileError on failure.
  TFileStream(const std::string& path, TFileAccess access, TFileShare share, TFileCreation creation,
              TFollowLinks follow = TFollowLinks::Yes);
  ~TFileStream() override;

  // Closes any open file first. On failure no file is open and EFileError is raised.
  void Open(const std::string& path, TFileAccess access, TFileShare share, TFileCreation creation,
            TFollowLinks follow = TFollowLinks::Yes);
  void Close();
  bool IsOpen() const { return m_handle >= 0; }
  int Handle() const { return m_handle; }
  const std::string& FileName() const { return m_fileName; }
  TFileAccess Access() const { return m_access; }
  TFileShare Share() const { return m_share; }

  int64_t GetPosition() const override { return m_position; }
  // Any position from 0 on; a later write beyond the end extends the file. Negative positions and
  // a stream without a file raise EStreamSeekError.
  void SetPosition(int64_t position) override;
  // The file's size (0 without a file).
  int64_t GetSize() const override;
  void SetSize(int64_t size) override;
  // Pieces of 32,768 bytes for copies up to 1 MiB, 8 MiB above; nothing without a file.
  int64_t CopyFrom(TStream& source, int64_t count) override;
  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;

 private:
  void DropBuffer() { m_bufferStart = m_bufferEnd = 0; }

  int m_handle = -1;
  std::string m_fileName;
  TFileAccess m_access = TFileAccess::Read;
  TFileShare m_share = TFileShare::Read;
  int64_t m_position = 0;

  // Read-ahead: the file bytes [m_bufferStart, m_bufferEnd) are in m_buffer.
  std::unique_ptr<uint8_t[]> m_buffer;
  int64_t m_bufferStart = 0;
  int64_t m_bufferEnd = 0;
};

}  // namespace orv
