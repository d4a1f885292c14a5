/*
 * Implements a window stream: the constructors check that the window fits inside the inner stream
 * and seek to its start, and every later position is the inner position minus the offset. Reads
 * and writes stop at the window's end and move in pieces sized by the hook and the load mode,
 * calling the hook after each piece.
 */
#include "package/PartialStream.h"

#include <algorithm>

namespace orv {

TPartialStream::TPartialStream(TStream& inner, int64_t size, int64_t offset)
    : m_inner(&inner), m_size(size), m_offset(offset) {
  CheckWindow(size, offset);
  SetPosition(0);
}

TPartialStream::TPartialStream(std::unique_ptr<TStream> inner, int64_t size, int64_t offset)
    : TPartialStream(TObjectPtr<TStream>(inner.release()), size, offset) {}

TPartialStream::TPartialStream(TObjectPtr<TStream> inner, int64_t size, int64_t offset)
    : m_owned(std::move(inner)), m_inner(m_owned.get()), m_size(size), m_offset(offset) {
  OrvAssert(m_inner != nullptr, "TPartialStream: no inner stream");
  CheckWindow(size, offset);
  SetPosition(0);
}

void TPartialStream::CheckWindow(int64_t size, int64_t offset) const {
  const int64_t innerSize = m_inner->GetSize();
  // Written so that nothing can overflow: offset + size <= innerSize.
  if (size < 0 || offset < 0 || innerSize < 0 || offset > innerSize || size > innerSize - offset) {
    throw EStreamError("Insufficient Source Size");
  }
}

void TPartialStream::SetHook(int32_t pieceSize, TLoadHookFunction function, void* data) {
  m_hook = function;
  // Detaching clears the data and resets the requested piece to 32,768.
  m_hookData = function != nullptr ? data : nullptr;
  m_requestedPiece = function != nullptr && pieceSize > 0 ? pieceSize : kIdlePieceBytes;
}

int32_t TPartialStream::PieceSize() const {
  // A hook set with 32,768 reads 256 bytes per piece while playing and 32,768 while idle.
  if (m_hook != nullptr && LoadMode() == TLoadMode::Playing) {
    return std::min(m_requestedPiece, kPlayingPieceBytes);
  }
  return kIdlePieceBytes;
}

void TPartialStream::SetPosition(int64_t position) {
  if (position < 0 || position > m_size) throw EStreamError("Incorrect Position");
  m_inner->SetPosition(m_offset + position);
}

void TPartialStream::SetSize(int64_t) {
  throw EStreamError("Stream Cannot be resized");
}

int64_t TPartialStream::WindowPosition() const {
  const int64_t position = m_inner->GetPosition() - m_offset;
  if (position < 0 || position > m_size) throw EStreamError("Incorrect Position");
  return position;
}

size_t TPartialStream::Read(void* buffer, size_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t position = WindowPosition();
  const size_t piece = static_cast<size_t>(PieceSize());
  size_t done = 0;
  // Reading 5,000 bytes while playing with a hook takes nineteen pieces of 256 and one of 136, and
  // the hook is called after each piece, even one that read nothing.
  while (done < count && position < m_size) {
    const size_t n = static_cast<size_t>(
        std::min<uint64_t>({static_cast<uint64_t>(m_size - position), count - done, piece}));
    const size_t got = m_inner->Read(out + done, n);
    if (m_hook != nullptr) m_hook(m_hookData);
    // A short read that still returned bytes goes on; only a read of zero ends the loop.
    if (got == 0) break;
    done += got;
    position += static_cast<int64_t>(got);
  }
  return done;
}

size_t TPartialStream::Write(const void* buffer, size_t count) {
  const auto* in = static_cast<const uint8_t*>(buffer);
  int64_t position = WindowPosition();
  const size_t piece = static_cast<size_t>(PieceSize());
  size_t done = 0;
  while (done < count && position < m_size) {
    const size_t n = static_cast<size_t>(
        std::min<uint64_t>({static_cast<uint64_t>(m_size - position), count - done, piece}));
    const size_t put = m_inner->Write(in + done, n);
    if (m_hook != nullptr) m_hook(m_hookData);
    done += put;
    position += static_cast<int64_t>(put);
    // Unlike Read, any short write ends the loop.
    if (put < n) break;
  }
  return done;
}

}  // namespace orv
