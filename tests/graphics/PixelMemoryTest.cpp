#include "graphics/PixelMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

namespace orv {
namespace {

// The same test as the pixel memory's: GCC defines __SANITIZE_ADDRESS__, clang only answers
// __has_feature(address_sanitizer).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr size_t kHugePage = size_t{2} << 20;

// Every buffer starts zeroed and is writable to its last byte; large ones are mapped on a huge
// page boundary (the heap in sanitizer builds), small ones come from the heap.
TEST(PixelMemory, ZeroedWritableAndMappedWhenLarge) {
  const size_t sizes[] = {1, 4097, TPixelMemory::kMapThreshold - 1, TPixelMemory::kMapThreshold,
                          size_t{6000} * 3 * 700 + 5};
  for (const size_t size : sizes) {
    SCOPED_TRACE(std::to_string(size) + " bytes");
    TPixelMemory memory(size);
    ASSERT_NE(memory.Data(), nullptr);
    EXPECT_EQ(memory.Size(), size);
    const bool large = size >= TPixelMemory::kMapThreshold;
    EXPECT_EQ(memory.Mapped(), large && !kSanitized);
    if (memory.Mapped()) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(memory.Data()) % kHugePage, 0u);
    }
    EXPECT_TRUE(std::all_of(memory.Data(), memory.Data() + size, [](uint8_t b) { return b == 0; }));
    memory.Data()[0] = 1;
    memory.Data()[size - 1] = 2;
    EXPECT_EQ(memory.Data()[size - 1], 2);
  }
}

// Moving hands the buffer over; the moved-from object holds nothing and frees nothing.
TEST(PixelMemory, MoveHandsTheBufferOver) {
  TPixelMemory first(TPixelMemory::kMapThreshold + 1);
  uint8_t* data = first.Data();
  data[7] = 9;
  TPixelMemory second(std::move(first));
  EXPECT_EQ(first.Data(), nullptr);
  EXPECT_EQ(first.Size(), 0u);
  EXPECT_EQ(second.Data(), data);
  TPixelMemory third(16);
  third = std::move(second);
  EXPECT_EQ(third.Data(), data);
  EXPECT_EQ(third.Data()[7], 9);
  EXPECT_EQ(TPixelMemory(0).Data(), nullptr);
}

}  // namespace
}  // namespace orv
