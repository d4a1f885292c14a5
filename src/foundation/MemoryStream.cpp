/*
 * Implements a byte stream held in one malloc'd buffer: m_size is the data length, m_capacity the
 * allocation and m_position the cursor. Writes past the end grow the buffer through Reserve and
 * the growth rule, while SetSize allocates the exact size. Reads stop at the size and writes
 * extend it. CopyFrom reads straight into the buffer when the source reports its size, and loading
 * and saving files go through TFileStream.
 */
#include "foundation/MemoryStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/FileStream.h"

namespace orv {

// Example: from 0 to 40 the steps are 16, 32, 48 (steps of 16 up to 32), and from 256 one step of
// 64 gives 320. From 300 to 700 it doubles to 600 and then 1200.
int64_t MemoryStreamGrownCapacity(int64_t capacity, int64_t needed) {
  while (capacity < needed) {
    if (capacity <= 256) {
      capacity += capacity <= 32 ? 16 : 64;
    } else {
      capacity *= 2;
    }
  }
  return capacity;
}

TMemoryStream::~TMemoryStream() {
  std::free(m_buffer);
}

void TMemoryStream::SetPosition(int64_t position) {
  // Positions are clamped into 0..size, so seeking past the end never extends the data, and a
  // write never leaves a gap.
  m_position = std::clamp<int64_t>(position, 0, m_size);
}

bool TMemoryStream::Reallocate(int64_t capacity) {
  if (capacity == m_capacity) return true;
  if (capacity == 0) {
    std::free(m_buffer);
    m_buffer = nullptr;
    m_capacity = 0;
    return true;
  }
  // realloc keeps the old block when it fails, so a false return leaves the stream unchanged.
  void* grown = std::realloc(m_buffer, static_cast<size_t>(capacity));
  if (grown == nullptr) return false;
  m_buffer = static_cast<uint8_t*>(grown);
  m_capacity = capacity;
  return true;
}

bool TMemoryStream::Reserve(int64_t needed) {
  if (needed <= m_capacity) return true;
  if (needed > kMaxSize) return false;
  return Reallocate(MemoryStreamGrownCapacity(m_capacity, needed));
}

void TMemoryStream::SetSize(int64_t size) {
  if (size < 0 || size > kMaxSize) throw EStreamError("Memory stream size out of range");
  if (size == 0) {
    // A size of 0 frees the buffer completely; any other shrink keeps the allocation.
    Reallocate(0);
  } else if (size > m_capacity) {
    if (!Reallocate(size)) throw EStreamError("Out of memory for a memory stream");
  }
  // Growth zero-fills the bytes between the old and the new size.
  if (size > m_size) std::memset(m_buffer + m_size, 0, static_cast<size_t>(size - m_size));
  m_size = size;
  if (m_position > m_size) m_position = m_size;
}

void TMemoryStream::Clear() {
  m_position = 0;
  m_size = 0;
  Reallocate(0);
}

size_t TMemoryStream::Read(void* buffer, size_t count) {
  const size_t available = static_cast<size_t>(m_size - m_position);
  const size_t n = std::min(count, available);
  if (n == 0) return 0;
  std::memcpy(buffer, m_buffer + m_position, n);
  m_position += static_cast<int64_t>(n);
  return n;
}

size_t TMemoryStream::Write(const void* buffer, size_t count) {
  if (count == 0) return 0;
  if (count > static_cast<size_t>(kMaxSize)) return 0;
  const int64_t end = m_position + static_cast<int64_t>(count);
  // Reserve refuses ends beyond kMaxSize or a failed allocation. The write then returns 0 and the
  // position and size stay put.
  if (!Reserve(end)) return 0;
  std::memcpy(m_buffer + m_position, buffer, count);
  m_position = end;
  if (end > m_size) m_size = end;
  return count;
}

int64_t TMemoryStream::CopyFrom(TStream& source, int64_t count) {
  const int64_t sourceSize = source.GetSize();
  if (sourceSize < 0) return TStream::CopyFrom(source, count);
  // The bytes left in the source, never negative. Example: a 100-byte source at position 30 with
  // count 1000 copies 70.
  const int64_t left = std::max<int64_t>(0, sourceSize - source.GetPosition());
  count = std::min(count, left);
  if (count <= 0) return 0;
  // Comparing against kMaxSize - m_position catches overflow before the addition is made.
  if (count > kMaxSize - m_position || !Reserve(m_position + count)) throw EStreamWriteError();
  if (source.Read(m_buffer + m_position, static_cast<size_t>(count)) !=
      static_cast<size_t>(count)) {
    // If the source delivers fewer bytes than promised, the copy throws and the position is not
    // advanced.
    throw EStreamReadError();
  }
  m_position += count;
  if (m_position > m_size) m_size = m_position;
  return count;
}

void TMemoryStream::LoadFromFile(const std::string& path) {
  TFileStream file(path, TFileAccess::Read, TFileShare::Read, TFileCreation::OpenExisting);
  LoadFrom(file);
}

void TMemoryStream::SaveToFile(const std::string& path) const {
  TFileStream file(path, TFileAccess::Write, TFileShare::None, TFileCreation::CreateAlways);
  file.WriteExact(m_buffer, static_cast<size_t>(m_size));
}

}  // namespace orv
