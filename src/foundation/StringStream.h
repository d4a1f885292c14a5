#pragma once

#include <cstdint>
#include <string>

#include "foundation/Stream.h"

namespace orv {

// A stream over an 8-bit string that holds the bytes. Positions are clamped to 0..size like the
// memory stream's; writes overwrite and extend the string.
class TStringStream : public TStream {
 public:
  ORV_CLASS_NAME(TStringStream)

  TStringStream() = default;
  explicit TStringStream(std::string data) : m_data(std::move(data)) {}

  const std::string& DataString() const { return m_data; }

  int64_t GetPosition() const override { return m_position; }
  void SetPosition(int64_t position) override;
  int64_t GetSize() const override { return static_cast<int64_t>(m_data.size()); }
  // Grows with zero bytes; shrinking pulls the position back. Negative sizes raise EStreamError.
  void SetSize(int64_t size) override;
  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;

 private:
  std::string m_data;
  int64_t m_position = 0;
};

}  // namespace orv
