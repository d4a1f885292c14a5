/*
 * Grows an in-memory copy of the wrapped stream on demand, in chunks of at most 65536 bytes, and
 * serves positions and reads from it; once the wrapped stream returns no bytes it is marked ended
 * and never read again.
 */
#include "graphics/CacheStream.h"

#include <algorithm>
#include <cstring>

namespace orv {

void TCacheStream::Fetch(int64_t end) {
  while (!m_sourceEnded && int64_t(m_bytes.size()) < end) {
    const size_t want = size_t(std::min<int64_t>(end - int64_t(m_bytes.size()), 65536));
    const size_t held = m_bytes.size();
    m_bytes.resize(held + want);
    const size_t got = m_source.Read(m_bytes.data() + held, want);
    // Shrinking back to the bytes actually read keeps a short read from counting zero bytes as
    // held.
    m_bytes.resize(held + got);
    if (got == 0) m_sourceEnded = true;
  }
}

void TCacheStream::SetPosition(int64_t position) {
  if (position < 0) position = 0;
  Fetch(position);
  // A position past the held bytes clamps to their end.
  m_position = std::min<int64_t>(position, int64_t(m_bytes.size()));
}

void TCacheStream::SetSize(int64_t) {
  throw EStreamError("TCacheStream cannot change its size");
}

size_t TCacheStream::Read(void* buffer, size_t count) {
  Fetch(m_position + int64_t(count));
  const size_t available = size_t(int64_t(m_bytes.size()) - m_position);
  const size_t n = std::min(count, available);
  if (n > 0) std::memcpy(buffer, m_bytes.data() + m_position, n);
  m_position += int64_t(n);
  return n;
}

size_t TCacheStream::Write(const void*, size_t) {
  return 0;
}

}  // namespace orv
