#pragma once

#include <cstdint>
#include <memory>

#include "foundation/CommonObject.h"
#include "foundation/Stream.h"
#include "graphics/BitmapStore.h"
#include "graphics/JpegData.h"

namespace orv {

// A JPEG picture ready to decode at any of the library's scales. Keeps the compressed file for
// its whole life, because every level 1-3 request decodes it again.
class TJpegImage : public TCommonObject {
 public:
  ORV_CLASS_NAME(TJpegImage)
  explicit TJpegImage(TRef<TJPEGData> data) : m_data(std::move(data)) {}

  // Copies the rest of the stream and reads the header. Raises EStreamReadError when the stream
  // delivers fewer bytes than it reports, EJPEG when the header is refused.
  static std::unique_ptr<TJpegImage> LoadFromStream(TStream& stream);

  int32_t Width() const { return m_data->Width(); }
  int32_t Height() const { return m_data->Height(); }
  bool Greyscale() const { return m_data->Greyscale(); }
  bool MultiScan() const { return m_data->MultiScan(); }
  const TJPEGData& Data() const { return *m_data; }

  // Level 0..3 decoded at 1/2^level into a new 24-bit device bitmap ("R8G8B8"). Raises EJPEG.
  std::unique_ptr<TBitmap> DecodeLevel(int32_t level, const TProgressEvent& onProgress) const;

 private:
  TRef<TJPEGData> m_data;
};

// The store of a JPEG picture: native levels 0-3 are the library's scaled decodes (owned), the
// smaller ones are halved from level 3. Announces "B8G8R8".
class TJpegBitmapStore : public TSysBitmapStore {
 public:
  ORV_CLASS_NAME(TJpegBitmapStore)
  TJpegBitmapStore(TWideString name, std::unique_ptr<TJpegImage> image);
  ~TJpegBitmapStore() override;

  const TJpegImage& Image() const { return *m_image; }

 protected:
  bool LoadNativeLevel(int32_t level, TLevelRecord& out) override;

 private:
  std::unique_ptr<TJpegImage> m_image;
};

}  // namespace orv
