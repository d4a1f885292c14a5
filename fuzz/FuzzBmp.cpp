// Feeds arbitrary bytes to both BMP decoders (the file loader and the container's payload
// decoder) and reads every pixel of what they make. Neither may crash, read outside the input or
// hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "graphics/BitmapFactory.h"
#include "graphics/BmpDecoder.h"
#include "graphics/DirectBitmap.h"

namespace {

// Pictures are capped far below the decoders' own caps so that each run stays quick.
constexpr int64_t kMaxFuzzPixels = 1 << 22;

int64_t StatedPixels(const uint8_t* data, size_t size) {
  if (size < 26) return 0;
  auto get32 = [&](size_t at) {
    return int32_t(data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) |
                   (uint32_t(data[at + 3]) << 24));
  };
  const bool core = get32(14) == 12;
  const int64_t width = core ? (data[18] | (data[19] << 8)) : get32(18);
  const int64_t height = core ? (data[20] | (data[21] << 8)) : get32(22);
  return width * (height < 0 ? -height : height);
}

uint32_t Touch(const orv::TBitmap& bitmap) {
  std::vector<uint8_t> row(size_t(bitmap.Width()) * bitmap.BytesPerPixel());
  uint32_t sum = 0;
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    bitmap.GetPixels(0, y, bitmap.Width(), row, 0);
    for (uint8_t b : row) sum += b;
  }
  return sum;
}

}  // namespace

// The imaging registries are started once and finalised at exit, so the leak check at the end
// of a run sees them released.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  orv::InitGraphics();
  std::atexit(orv::FinalizeGraphics);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orv;
  if (size > (1 << 20) || StatedPixels(data, size) > kMaxFuzzPixels) return 0;
  std::span<const uint8_t> bytes(data, size);
  volatile uint32_t sink = 0;
  if (auto bitmap = DecodeBmpFile(bytes)) sink = sink + Touch(*bitmap);
  if (auto bitmap = DecodeBmpPayload(bytes)) sink = sink + Touch(*bitmap);
  return 0;
}
