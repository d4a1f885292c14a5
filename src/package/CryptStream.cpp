/*
 * Enciphers and deciphers by exclusive-or with a repeating key, indexed by position in the inner
 * stream, so applying it twice restores the bytes. Read and Write each fetch the inner position
 * before moving bytes, and Combine maps that position to the first key byte.
 */
#include "package/CryptStream.h"

#include <algorithm>
#include <cstring>

namespace orv {

TCryptStream::TCryptStream(TStream& inner, std::string key)
    : m_inner(&inner), m_key(std::move(key)) {
  OrvAssert(!m_key.empty(), "TCryptStream: empty key");
}

TCryptStream::TCryptStream(std::unique_ptr<TStream> inner, std::string key)
    : TCryptStream(TObjectPtr<TStream>(inner.release()), std::move(key)) {}

TCryptStream::TCryptStream(TObjectPtr<TStream> inner, std::string key)
    : m_owned(std::move(inner)), m_inner(m_owned.get()), m_key(std::move(key)) {
  OrvAssert(m_inner != nullptr, "TCryptStream: no inner stream");
  OrvAssert(!m_key.empty(), "TCryptStream: empty key");
}

void TCryptStream::Combine(uint8_t* bytes, size_t count, int64_t position) const {
  const size_t length = m_key.size();
  const auto* key = reinterpret_cast<const uint8_t*>(m_key.data());
  // Example: with key length 4, position 6 and 5 bytes, k starts at 2. The first run uses key
  // bytes 2 and 3, and the next run starts again at 0 for the remaining 3.
  size_t k = static_cast<size_t>(static_cast<uint64_t>(position) % length);
  size_t i = 0;
  while (i < count) {
    // Run to the end of the key (or of the bytes) without a wrap test per byte.
    const size_t run = std::min(count - i, length - k);
    for (size_t j = 0; j < run; ++j) bytes[i + j] ^= key[k + j];
    i += run;
    k = 0;
  }
}

size_t TCryptStream::Read(void* buffer, size_t count) {
  // Taken before reading, because the read moves the position past the bytes it returns.
  const int64_t position = m_inner->GetPosition();
  const size_t got = m_inner->Read(buffer, count);
  Combine(static_cast<uint8_t*>(buffer), got, position);
  return got;
}

size_t TCryptStream::Write(const void* buffer, size_t count) {
  const auto* in = static_cast<const uint8_t*>(buffer);
  uint8_t piece[4096];
  size_t done = 0;
  while (done < count) {
    const size_t n = std::min(sizeof piece, count - done);
    std::memcpy(piece, in + done, n);
    // Fetched once per piece, since each write advances the position by the bytes written.
    Combine(piece, n, m_inner->GetPosition());
    const size_t put = m_inner->Write(piece, n);
    done += put;
    // A short write ends the loop; done counts only the bytes the inner stream accepted.
    if (put < n) break;
  }
  return done;
}

}  // namespace orv
