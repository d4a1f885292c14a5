/*
 * Implements the string stream on a std::string and a position kept within 0..size. Writes
 * overwrite in place and grow the string when they pass its end. Running out of memory raises
 * EStreamError in SetSize but makes Write return 0.
 */
#include "foundation/StringStream.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace orv {

void TStringStream::SetPosition(int64_t position) {
  m_position = std::clamp<int64_t>(position, 0, GetSize());
}

void TStringStream::SetSize(int64_t size) {
  if (size < 0 || static_cast<uint64_t>(size) > m_data.max_size()) {
    throw EStreamError("String stream size out of range");
  }
  try {
    m_data.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    throw EStreamError("Out of memory for a string stream");
  }
  // Shrinking to 4 with the position at 10 puts the position at 4.
  if (m_position > size) m_position = size;
}

size_t TStringStream::Read(void* buffer, size_t count) {
  // The position never exceeds the size, so the subtraction cannot wrap; at the end n is 0.
  const size_t n = std::min(count, m_data.size() - static_cast<size_t>(m_position));
  if (n == 0) return 0;
  std::memcpy(buffer, m_data.data() + m_position, n);
  m_position += static_cast<int64_t>(n);
  return n;
}

size_t TStringStream::Write(const void* buffer, size_t count) {
  if (count == 0) return 0;
  const size_t at = static_cast<size_t>(m_position);
  // Compared before adding, so at + count cannot overflow size_t.
  if (count > m_data.max_size() - at) return 0;
  try {
    // A write inside the string only overwrites; resizing happens only when it passes the end.
    if (at + count > m_data.size()) m_data.resize(at + count);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  std::memcpy(m_data.data() + at, buffer, count);
  m_position += static_cast<int64_t>(count);
  return count;
}

}  // namespace orv
