#include "graphics/JpegImage.h"

#include "graphics/FastDIB.h"
#include "graphics/ImageLoaders.h"
#include "graphics/PixelRegistry.h"

namespace orv {

namespace {

// Decodes straight into the rows of a device bitmap made once the output size is known.
class TDibTarget : public TJpegDecodeTarget {
 public:
  explicit TDibTarget(const TProgressEvent& onProgress) : m_onProgress(onProgress) {}

  bool Allocate(int32_t width, int32_t height) noexcept override {
    try {
      m_dib = std::make_unique<TFastDIB>(width, height, 24);
      return true;
    } catch (...) {
      return false;
    }
  }
  uint8_t* Row(int32_t y) noexcept override { return m_dib->ScanLine(y); }
  void Progress(float fraction) noexcept override {
    if (!m_onProgress) return;
    try {
      m_onProgress(fraction);
    } catch (...) {
      // Progress is advisory; a failing observer does not stop the decode.
    }
  }

  std::unique_ptr<TFastDIB> TakeDib() { return std::move(m_dib); }

 private:
  const TProgressEvent& m_onProgress;
  std::unique_ptr<TFastDIB> m_dib;
};

}  // namespace

std::unique_ptr<TJpegImage> TJpegImage::LoadFromStream(TStream& stream) {
  return std::make_unique<TJpegImage>(TJPEGData::Create(ReadRestOfStream(stream)));
}

std::unique_ptr<TBitmap> TJpegImage::DecodeLevel(int32_t level,
                                                 const TProgressEvent& onProgress) const {
  TDibTarget target(onProgress);
  m_data->Decode(level, target);
  std::unique_ptr<TFastDIB> dib = target.TakeDib();
  return std::make_unique<TDibBitmap>(dib.release(), &FormatR8G8B8(), true);
}

TJpegBitmapStore::TJpegBitmapStore(TWideString name, std::unique_ptr<TJpegImage> image)
    : TSysBitmapStore(
          TImageParams{std::move(name), image->Width(), image->Height(), &FormatB8G8R8()}),
      m_image(std::move(image)) {}

TJpegBitmapStore::~TJpegBitmapStore() = default;

bool TJpegBitmapStore::LoadNativeLevel(int32_t level, TLevelRecord& out) {
  if (level < 0 || level > 3) return false;
  // The library reports progress between row batches (and while it reads the scans of a
  // progressive file), which is where the decode yields to the load hook.
  out.SetOwned(m_image->DecodeLevel(level, WorkProgress()));
  out.Level = level;
  if (OnProgress()) OnProgress()(1.0f);
  return true;
}

}  // namespace orv
