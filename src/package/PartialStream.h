#pragma once

#include <cstdint>
#include <memory>

#include "foundation/Stream.h"
#include "package/LoadHook.h"

namespace orv {

// A window [offset, offset + size) of another stream, seen as a stream of its own from 0 to
// size. Reads and writes move in pieces, and after each piece the attached load hook is called:
// 32,768 bytes while nothing plays, at most 256 while a show plays so that the hook gets its
// chance to yield often. The window never repositions the inner stream between reads, so two
// windows on one inner stream must not be read alternately.
class TPartialStream : public TStream {
 public:
  ORV_CLASS_NAME(TPartialStream)

  // Piece size without a hook, and with one while idle.
  static constexpr int32_t kIdlePieceBytes = 32768;
  // Largest piece with a hook while a show plays.
  static constexpr int32_t kPlayingPieceBytes = 256;

  // Borrows `inner`. A negative size or offset, or a window that does not fit in the inner
  // stream (or an inner stream that cannot tell its size), raises EStreamError
  // "Insufficient Source Size". Positions the inner stream at the window's start.
  TPartialStream(TStream& inner, int64_t size, int64_t offset);
  // The same, owning `inner`.
  TPartialStream(std::unique_ptr<TStream> inner, int64_t size, int64_t offset);
  TPartialStream(TObjectPtr<TStream> inner, int64_t size, int64_t offset);

  // Attaches a hook called after every piece; null detaches it. The piece is chosen on each read
  // from the load mode: 32,768 bytes while idle, min(pieceSize, 256) while a show plays.
  void SetHook(int32_t pieceSize, TLoadHookFunction function, void* data);
  // The piece size the next read will use.
  int32_t PieceSize() const;
  TStream& Inner() const { return *m_inner; }

  int64_t GetPosition() const override { return m_inner->GetPosition() - m_offset; }
  // 0..size, otherwise EStreamError "Incorrect Position".
  void SetPosition(int64_t position) override;
  int64_t GetSize() const override { return m_size; }
  // Raises EStreamError "Stream Cannot be resized".
  void SetSize(int64_t size) override;
  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;

 private:
  void CheckWindow(int64_t size, int64_t offset) const;
  // The position inside the window; EStreamError when someone moved the inner stream outside it.
  int64_t WindowPosition() const;

  TObjectPtr<TStream> m_owned;
  TStream* m_inner;
  int64_t m_size;
  int64_t m_offset;
  TLoadHookFunction m_hook = nullptr;
  void* m_hookData = nullptr;
  int32_t m_requestedPiece = kIdlePieceBytes;
};

}  // namespace orv
