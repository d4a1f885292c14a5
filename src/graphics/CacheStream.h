#pragma once

#include <cstdint>
#include <vector>

#include "foundation/Stream.h"

namespace orv {

// A read-only memory stream over the front of another stream: whenever a read or a seek needs
// bytes beyond those it holds, it first copies the missing bytes from the wrapped stream (read
// from where that stream stood at creation). Lets a header parser jump about in a stream that
// cannot seek back cheaply, reading no more of it than the parser touched. The wrapped stream is
// borrowed and must outlive this one.
class TCacheStream : public TStream {
 public:
  ORV_CLASS_NAME(TCacheStream)
  explicit TCacheStream(TStream& source) : m_source(source) {}

  int64_t GetPosition() const override { return m_position; }
  // Fetches up to the position first; a position beyond the wrapped stream's end stops there.
  void SetPosition(int64_t position) override;
  // The bytes held so far.
  int64_t GetSize() const override { return int64_t(m_bytes.size()); }
  // Not supported: raises EStreamError.
  void SetSize(int64_t size) override;
  size_t Read(void* buffer, size_t count) override;
  // Not supported: writes nothing.
  size_t Write(const void* buffer, size_t count) override;

 private:
  // Makes the held bytes reach `end` when the wrapped stream has them.
  void Fetch(int64_t end);

  TStream& m_source;
  std::vector<uint8_t> m_bytes;
  int64_t m_position = 0;
  bool m_sourceEnded = false;
};

}  // namespace orv
