#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/Stream.h"

namespace orv {

// A stream over a growing byte buffer. The buffer's capacity follows a fixed rule (small steps
// while small, doubling once above 256 bytes) and the size never exceeds kMaxSize: a write that
// would need more writes nothing and returns 0.
class TMemoryStream : public TStream {
 public:
  ORV_CLASS_NAME(TMemoryStream)

  // The largest size the stream can reach, in bytes.
  static constexpr int64_t kMaxSize = 536870910;

  TMemoryStream() = default;
  ~TMemoryStream() override;

  int64_t GetPosition() const override { return m_position; }
  // Clamps to 0..size.
  void SetPosition(int64_t position) override;
  int64_t GetSize() const override { return m_size; }
  // Growing sets the buffer to exactly `size` bytes (new bytes are zero); shrinking keeps the
  // buffer and moves the position back when it lies beyond the new size; 0 releases the buffer.
  // A size outside 0..kMaxSize, or memory that cannot be had, raises EStreamError.
  void SetSize(int64_t size) override;
  void Clear() override;
  // A source that knows its size is read in one piece straight into the buffer, limited to the
  // bytes it has left; a short read raises EStreamReadError.
  int64_t CopyFrom(TStream& source, int64_t count) override;
  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;

  // The bytes 0..size-1; null while nothing was ever allocated.
  uint8_t* Memory() { return m_buffer; }
  const uint8_t* Memory() const { return m_buffer; }
  int64_t Capacity() const { return m_capacity; }

  // Whole-file helpers: the file replaces the content, or the content replaces the file. Raise
  // the file stream's errors.
  void LoadFromFile(const std::string& path);
  void SaveToFile(const std::string& path) const;

 private:
  // Grows the capacity by the fixed rule until it holds `needed` bytes; false when `needed`
  // exceeds kMaxSize or memory runs out (nothing changes then).
  bool Reserve(int64_t needed);
  bool Reallocate(int64_t capacity);

  uint8_t* m_buffer = nullptr;
  int64_t m_capacity = 0;
  int64_t m_size = 0;
  int64_t m_position = 0;
};

// The capacity the growth rule reaches from `capacity` for `needed` bytes (needed > capacity).
int64_t MemoryStreamGrownCapacity(int64_t capacity, int64_t needed);

}  // namespace orv
