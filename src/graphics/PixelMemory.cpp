#include "graphics/PixelMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>
#include <utility>

namespace orv {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHeapOnly = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kHeapOnly = true;
#else
constexpr bool kHeapOnly = false;
#endif
#else
constexpr bool kHeapOnly = false;
#endif

// Huge pages are 2 MiB on the machines we run on; a mapping aligned to that lets the kernel back
// every whole 2 MiB stretch of it with one page.
constexpr size_t kHugePageBytes = size_t{2} << 20;

size_t PageBytes() {
  static const size_t page = [] {
    const long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? size_t(size) : size_t{4096};
  }();
  return page;
}

// A zeroed mapping of `length` bytes (a whole number of pages) starting on a 2 MiB boundary, or
// null. Maps more than needed and returns the unaligned head and the tail to the system.
uint8_t* MapAligned(size_t length) {
  if (length > SIZE_MAX - kHugePageBytes) return nullptr;
  const size_t reserve = length + kHugePageBytes;
  void* raw = mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kHugePageBytes - 1) & ~uintptr_t(kHugePageBytes - 1);
  const size_t head = aligned - start;
  const size_t tail = reserve - head - length;
  if (head != 0) munmap(raw, head);
  if (tail != 0) munmap(reinterpret_cast<void*>(aligned + length), tail);
  // Advice only: without transparent huge pages the mapping still works with small pages.
  madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
  return reinterpret_cast<uint8_t*>(aligned);
}

}  // namespace

TPixelMemory::TPixelMemory(size_t bytes) : m_size(bytes) {
  if (bytes == 0) return;
  if (!kHeapOnly && bytes >= kMapThreshold) {
    const size_t page = PageBytes();
    if (bytes <= SIZE_MAX - page) {
      const size_t length = (bytes + page - 1) / page * page;
      if (uint8_t* mapped = MapAligned(length)) {
        m_data = mapped;
        m_mappedBytes = length;
        return;
      }
    }
  }
  m_data = new uint8_t[bytes]();
}

TPixelMemory::~TPixelMemory() {
  Free();
}

TPixelMemory::TPixelMemory(TPixelMemory&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)),
      m_size(std::exchange(other.m_size, 0)),
      m_mappedBytes(std::exchange(other.m_mappedBytes, 0)) {}

TPixelMemory& TPixelMemory::operator=(TPixelMemory&& other) noexcept {
  if (this != &other) {
    Free();
    m_data = std::exchange(other.m_data, nullptr);
    m_size = std::exchange(other.m_size, 0);
    m_mappedBytes = std::exchange(other.m_mappedBytes, 0);
  }
  return *this;
}

void TPixelMemory::Free() noexcept {
  if (m_data == nullptr) return;
  if (m_mappedBytes != 0) {
    munmap(m_data, m_mappedBytes);
  } else {
    delete[] m_data;
  }
  m_data = nullptr;
  m_size = 0;
  m_mappedBytes = 0;
}

}  // namespace orv
