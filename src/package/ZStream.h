#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/Stream.h"

namespace orv {

// zlib failures; the message is zlib's own text for the code ("data error", "buffer error", ...)
// or "Invalid ZStream operation!" for an operation a decoding stream cannot do.
ORV_EXCEPTION(EZLibError, TCommonException);
ORV_EXCEPTION(EZDecompressionError, EZLibError);

// zlib's text for a result code.
std::string ZLibErrorText(int code);

// A decoder over a source stream (borrowed): the zlib state, a 65,536-byte input buffer, the
// source position at creation and the one the decoder last left, so that other users may move the
// source between reads.
class TCustomZStream : public TStream {
 public:
  ORV_CLASS_NAME(TCustomZStream)

  ~TCustomZStream() override;

  // Called after each refill of the input buffer (on the reading thread).
  void SetProgress(std::function<void()> progress) { m_progress = std::move(progress); }
  TStream& Source() const { return m_source; }

 protected:
  static constexpr size_t kInputBytes = 65536;

  explicit TCustomZStream(TStream& source);

  struct TZState;
  TStream& m_source;
  int64_t m_sourceStart;
  int64_t m_sourceLeft;
  std::unique_ptr<TZState> m_z;
  std::unique_ptr<uint8_t[]> m_input;
  std::function<void()> m_progress;
};

// Decodes zlib data read from the source. The position is the number of bytes delivered so far;
// seeking may go back to 0 (restarting the decoder), stay, or go forward (decoding and
// discarding); anything else, resizing and writing raise EZDecompressionError
// "Invalid ZStream operation!". Data that is damaged, or ends before the end of the compressed
// stream, raises EZDecompressionError: a decoding stream never passes short data off as whole.
class TZDecompressionStream : public TCustomZStream {
 public:
  ORV_CLASS_NAME(TZDecompressionStream)

  explicit TZDecompressionStream(TStream& source);

  int64_t GetPosition() const override { return m_delivered; }
  void SetPosition(int64_t position) override;
  // -1: the decoded size is not known in advance.
  int64_t GetSize() const override { return -1; }
  void SetSize(int64_t size) override;
  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;

  // Decodes and discards `count` bytes; EStreamReadError when the data ends first.
  void Skip(int64_t count);
  // Decodes and discards everything left; the position becomes the decoded size.
  void SkipToEnd();
  // Whether the end of the compressed data was reached.
  bool Finished() const { return m_finished; }

 protected:
  // windowBits as zlib takes them: 15 for zlib-wrapped data, -15 for raw deflate.
  TZDecompressionStream(TStream& source, int windowBits);

 private:
  void Restart();
  // Decodes up to `count` bytes into `out`.
  size_t Inflate(uint8_t* out, size_t count);

  int64_t m_delivered = 0;
  bool m_finished = false;
  bool m_sourceDry = false;
};

}  // namespace orv
