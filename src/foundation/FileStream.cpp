/*
 * Wraps a POSIX file descriptor as a TStream. Open maps the access and creation choices to open
 * flags and refuses directories. The stream keeps its own position, which it passes to every pread
 * and pwrite. Small reads go through a 16 KiB read-ahead buffer, keyed by file offsets; Write and
 * SetSize discard that buffer so later reads never see bytes the file no longer holds.
 */
#include "foundation/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orv {

namespace {

// Reads smaller than this are served from the read-ahead buffer; larger ones go straight to the
// caller's memory. 16 KiB keeps the 32 KiB pieces of idle loading on the direct path while the
// 256-byte pieces of playing mode cost one system call per 64 reads.
constexpr size_t kBufferBytes = 16384;
// Copies of at most this many bytes (1 MiB) use the 32,768-byte piece; larger ones get the 8 MiB
// piece size, e.g. 1,048,576 bytes go as 32 pieces of 32,768 while 1,048,577 bytes get the larger
// piece.
constexpr int64_t kSmallCopyLimit = 1048576;
constexpr size_t kSmallCopyPiece = 32768;
constexpr size_t kLargeCopyPiece = 8388608;

int OpenFlags(TFileAccess access, TFileCreation creation, TFollowLinks follow) {
  // Every descriptor gets O_CLOEXEC, so it is not inherited by programs this process starts.
  int flags = O_CLOEXEC;
  switch (access) {
    case TFileAccess::Read:
      flags |= O_RDONLY;
      break;
    case TFileAccess::Write:
      flags |= O_WRONLY;
      break;
    case TFileAccess::ReadWrite:
      flags |= O_RDWR;
      break;
  }
  switch (creation) {
    case TFileCreation::CreateNew:
      flags |= O_CREAT | O_EXCL;
      break;
    case TFileCreation::CreateAlways:
      flags |= O_CREAT | O_TRUNC;
      break;
    case TFileCreation::OpenExisting:
      break;
    case TFileCreation::OpenAlways:
      flags |= O_CREAT;
      break;
    case TFileCreation::TruncateExisting:
      flags |= O_TRUNC;
      break;
  }
  // With No, open fails with ELOOP when the last component of the name is a symbolic link.
  if (follow == TFollowLinks::No) flags |= O_NOFOLLOW;
  return flags;
}

std::string OpenErrorText(const std::string& path, int code) {
  return "Cannot open file \"" + path + "\". " + std::strerror(code);
}

// "<what> "<file>". <system text>" as the exception E.
template <class E>
[[noreturn]] void RaiseFileFailure(const std::string& path, const char* what, int code) {
  throw E(std::string(what) + " \"" + path + "\". " + std::strerror(code));
}

}  // namespace

TFileStream::TFileStream(const std::string& path, TFileAccess access, TFileShare share,
                         TFileCreation creation, TFollowLinks follow) {
  Open(path, access, share, creation, follow);
}

TFileStream::~TFileStream() {
  Close();
}

void TFileStream::Open(const std::string& path, TFileAccess access, TFileShare share,
                       TFileCreation creation, TFollowLinks follow) {
  Close();
  int handle;
  do {
    // The mode 0666 applies only when a file is created, and the process umask is still taken off
    // it; calls interrupted by a signal are retried.
    handle = ::open(path.c_str(), OpenFlags(access, creation, follow), 0666);
  } while (handle < 0 && errno == EINTR);
  if (handle < 0) {
    const int code = errno;
    throw EFileError(code, OpenErrorText(path, code));
  }
  // A directory opens for reading but cannot be read as a stream.
  struct stat info;
  // When fstat itself fails, the descriptor is kept and the file is treated as not being a
  // directory.
  if (::fstat(handle, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(handle);
    throw EFileError(EISDIR, OpenErrorText(path, EISDIR));
  }
  // State is assigned only after both checks pass, so a failed Open leaves the stream closed,
  // because Close already ran above.
  m_handle = handle;
  m_fileName = path;
  m_access = access;
  m_share = share;
  m_position = 0;
  DropBuffer();
}

void TFileStream::Close() {
  if (m_handle >= 0) ::close(m_handle);
  m_handle = -1;
  m_position = 0;
  DropBuffer();
}

void TFileStream::SetPosition(int64_t position) {
  // Only the stored position changes and no system call is made, so positions past the end are
  // accepted and the read-ahead stays valid.
  if (m_handle < 0) throw EStreamSeekError("No file is open");
  if (position < 0) RaiseFileFailure<EStreamSeekError>(m_fileName, "Cannot seek", EINVAL);
  m_position = position;
}

int64_t TFileStream::GetSize() const {
  if (m_handle < 0) return 0;
  struct stat info;
  if (::fstat(m_handle, &info) != 0)
    RaiseFileFailure<EStreamError>(m_fileName, "Cannot get the size of", errno);
  return static_cast<int64_t>(info.st_size);
}

void TFileStream::SetSize(int64_t size) {
  if (m_handle < 0) throw EStreamError("No file is open");
  if (size < 0) RaiseFileFailure<EStreamError>(m_fileName, "Cannot resize", EINVAL);
  // The read-ahead may hold bytes that the truncation removes, or bytes that an extension would
  // turn into zeros.
  DropBuffer();
  int result;
  do {
    result = ::ftruncate(m_handle, static_cast<off_t>(size));
  } while (result != 0 && errno == EINTR);
  if (result != 0) RaiseFileFailure<EStreamError>(m_fileName, "Cannot resize", errno);
  // A position past the new end is pulled back to it, e.g. position 5000 after SetSize(4096)
  // becomes 4096.
  if (m_position > size) m_position = size;
}

int64_t TFileStream::CopyFrom(TStream& source, int64_t count) {
  if (m_handle < 0) return 0;
  return CopyInPieces(source, count, count <= kSmallCopyLimit ? kSmallCopyPiece : kLargeCopyPiece);
}

size_t TFileStream::Read(void* buffer, size_t count) {
  if (m_handle < 0 || count == 0) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < count) {
    // A read that starts inside the buffered range takes what the buffer holds from the position
    // on, then loops for the rest.
    if (m_position >= m_bufferStart && m_position < m_bufferEnd) {
      const size_t n = std::min(count - done, static_cast<size_t>(m_bufferEnd - m_position));
      std::memcpy(out + done, m_buffer.get() + (m_position - m_bufferStart), n);
      done += n;
      m_position += static_cast<int64_t>(n);
      continue;
    }
    const size_t remaining = count - done;
    // Requests of 16 KiB or more go straight into the caller's memory. Smaller ones refill the
    // whole buffer from the current position, e.g. a 256-byte read fills 16,384 bytes and the next
    // 63 such reads are copied from memory.
    const bool direct = remaining >= kBufferBytes;
    // The buffer is allocated on the first small read, so a stream that only reads large blocks
    // never allocates it.
    if (!direct && !m_buffer) m_buffer.reset(new uint8_t[kBufferBytes]);
    uint8_t* target = direct ? out + done : m_buffer.get();
    const size_t want = direct ? remaining : kBufferBytes;
    ssize_t got;
    do {
      got = ::pread(m_handle, target, want, static_cast<off_t>(m_position));
    } while (got < 0 && errno == EINTR);
    if (got < 0) RaiseFileFailure<EStreamReadError>(m_fileName, "Cannot read", errno);
    // Zero bytes means end of file: the loop stops and the caller gets a short count.
    if (got == 0) break;
    if (direct) {
      done += static_cast<size_t>(got);
      m_position += got;
    } else {
      // The buffer now covers [position, position+got); the position is not advanced here, because
      // the next pass copies from the buffer and advances it.
      m_bufferStart = m_position;
      m_bufferEnd = m_position + got;
    }
  }
  return done;
}

size_t TFileStream::Write(const void* buffer, size_t count) {
  if (m_handle < 0 || count == 0) return 0;
  // Read-ahead is dropped before writing, so later reads cannot return the old contents of the
  // bytes written.
  DropBuffer();
  const auto* in = static_cast<const uint8_t*>(buffer);
  size_t done = 0;
  while (done < count) {
    ssize_t put;
    do {
      // pwrite may write fewer bytes than asked, so the loop continues from where it stopped.
      put = ::pwrite(m_handle, in + done, count - done, static_cast<off_t>(m_position));
    } while (put < 0 && errno == EINTR);
    if (put < 0) RaiseFileFailure<EStreamWriteError>(m_fileName, "Cannot write", errno);
    // A zero-byte write ends the loop and returns the short count instead of spinning.
    if (put == 0) break;
    done += static_cast<size_t>(put);
    m_position += put;
  }
  return done;
}

}  // namespace orv
