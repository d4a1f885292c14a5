#pragma once

#include <cstddef>
#include <cstdint>

namespace orv {

// The pixel memory of one bitmap buffer, zero-filled. Large buffers (a decoded photograph is tens
// of megabytes) are mapped straight from the system, aligned to 2 MiB and marked for huge pages:
// a fresh mapping arrives zeroed, so nothing is written twice, and a few hundred huge-page faults
// replace tens of thousands of small ones while the decoder first writes the rows. Small buffers,
// and every buffer when the mapping fails or in address-sanitizer builds (where the heap's red
// zones catch overruns), come from the heap. Move-only; frees what it holds.
class TPixelMemory {
 public:
  TPixelMemory() = default;
  // Throws std::bad_alloc when neither the system nor the heap gives the memory.
  explicit TPixelMemory(size_t bytes);
  ~TPixelMemory();
  TPixelMemory(TPixelMemory&& other) noexcept;
  TPixelMemory& operator=(TPixelMemory&& other) noexcept;
  TPixelMemory(const TPixelMemory&) = delete;
  TPixelMemory& operator=(const TPixelMemory&) = delete;

  uint8_t* Data() const { return m_data; }
  size_t Size() const { return m_size; }
  // Mapped from the system (not from the heap).
  bool Mapped() const { return m_mappedBytes != 0; }

  // Buffers of at least this many bytes are mapped.
  static constexpr size_t kMapThreshold = size_t{2} << 20;

 private:
  void Free() noexcept;

  uint8_t* m_data = nullptr;
  size_t m_size = 0;
  // Length of the mapping (the size rounded up to whole pages); 0 for heap memory.
  size_t m_mappedBytes = 0;
};

}  // namespace orv
