#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/CommonObject.h"
#include "foundation/Stream.h"
#include "foundation/Text.h"
#include "graphics/BitmapStore.h"

namespace orv {

// The maker's picture container: magic "KAGF", a 16-bit field count, that many key and value
// texts (each a 16-bit byte length and UTF-8 bytes), then the raw deflate data of a whole BMP
// file. The fields "File", "Width", "Height" and "OriginalSize" are required; the others belong
// to the authoring tool. The payload stays compressed until the picture is first needed.
class TGfxImage : public TCommonObject {
 public:
  ORV_CLASS_NAME(TGfxImage)

  // Reads the header and takes the rest of the stream as the payload. None when the stream is
  // not a container, a field is cut short, a required field is missing or not a number, or the
  // stated size is beyond the picture caps. Stream errors propagate.
  static std::unique_ptr<TGfxImage> Read(TStream& stream);

  // The field's value, or none.
  std::optional<TWideString> Field(std::u16string_view key) const;
  const TWideString& File() const { return m_file; }
  int32_t Width() const { return m_width; }
  int32_t Height() const { return m_height; }
  int64_t OriginalSize() const { return m_originalSize; }
  bool HasPayload() const { return !m_payload.empty(); }

  // Inflates and decodes the payload, dropping the compressed copy whatever the outcome. Null
  // when it does not inflate or is not a BMP the payload decoder takes.
  std::unique_ptr<TBitmap> DecodePayload();

 private:
  std::vector<std::pair<TWideString, TWideString>> m_fields;
  TWideString m_file;
  int32_t m_width = 0;
  int32_t m_height = 0;
  int64_t m_originalSize = 0;
  std::vector<uint8_t> m_payload;
};

// The store of a container picture. Announces the name it was opened by, the container's
// "Width" and "Height" and "A8R8G8B8"; level 0 is the decoded payload, held by an inner store that
// owns it. A payload that fails to decode leaves a stand-in of the announced size.
class TGfxBitmapStore : public TSysBitmapStore {
 public:
  ORV_CLASS_NAME(TGfxBitmapStore)
  TGfxBitmapStore(TWideString name, std::unique_ptr<TGfxImage> image);
  ~TGfxBitmapStore() override;

 protected:
  bool LoadNativeLevel(int32_t level, TLevelRecord& out) override;

 private:
  std::unique_ptr<TGfxImage> m_image;
  TRef<TBitmapStore> m_inner;
  bool m_decoded = false;
};

// The registry's container loader: none unless the stream starts with a container.
TRef<TSysBitmapStore> LoadPictureContainer(TStream& stream, std::u16string_view name);

// Raw deflate of the payload, for tests and tools that build containers; inflating is bounded by
// maxOutput (none when exceeded or the data is damaged).
std::optional<std::vector<uint8_t>> InflateRaw(std::span<const uint8_t> data, size_t maxOutput);

}  // namespace orv
