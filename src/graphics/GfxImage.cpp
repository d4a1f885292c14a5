/*
 * Reads the picture container. Read checks the magic, collects the little-endian, length-prefixed
 * UTF-8 fields, requires the name and size fields, and keeps the remaining bytes compressed.
 * LoadPictureContainer wraps a parsed container in a TGfxBitmapStore and rewinds the stream when
 * parsing fails, so other loaders can try the same bytes. The store decodes only on its first
 * level-0 request. DecodePayload inflates with a bound derived from the announced size and passes
 * the BMP bytes to the payload decoder. An inner wrapper store then holds the result.
 */
#include "graphics/GfxImage.h"

#include <charconv>
#include <cstring>

#include <zlib.h>

#include "foundation/Utf8.h"
#include "graphics/BmpDecoder.h"
#include "graphics/DirectBitmap.h"
#include "graphics/ImageLoaders.h"
#include "graphics/PictureLimits.h"
#include "graphics/PixelRegistry.h"
#include "graphics/SysBitmap.h"

namespace orv {

namespace {

constexpr size_t kInflateBuffer = 32768;

// from_chars accepts an optional leading minus but no plus, no spaces and no trailing text, so
// "12px" and an empty text are both rejected. The number is parsed from the UTF-8 form of the
// text.
std::optional<int64_t> ParseInteger(const TWideString& text) {
  const std::string bytes = WideToUTF8(text);
  int64_t value = 0;
  const char* first = bytes.data();
  const char* last = bytes.data() + bytes.size();
  auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc{} || end != last || first == last) return std::nullopt;
  return value;
}

// The length is little-endian, so bytes 0x05 0x01 give 261. The result is false on a short read or
// on bytes that are not valid UTF-8, and text is then left as it was.
bool ReadText(TStream& stream, TWideString& text) {
  uint8_t lengthBytes[2];
  if (stream.Read(lengthBytes, 2) != 2) return false;
  const size_t length = size_t(lengthBytes[0]) | (size_t(lengthBytes[1]) << 8);
  std::string bytes(length, '\0');
  if (length > 0 && stream.Read(bytes.data(), length) != length) return false;
  try {
    text = UTF8ToWide(bytes);
  } catch (const EInvalidUTF8Char&) {
    return false;
  }
  return true;
}

// The largest BMP file a payload may inflate to for a picture of this size: headers, a full
// colour table and 32-bit rows. Anything longer is not the picture the container announced.
size_t PayloadLimit(int32_t width, int32_t height) {
  // Example: 100 by 50 gives 1162 + 404 * 50 + 65536 = 86898 bytes. The product is formed in 64
  // bits before narrowing.
  return size_t(14 + 124 + 1024 + (uint64_t(width) * 4 + 4) * uint64_t(height) + 65536);
}

}  // namespace

// Input is fed in pieces of at most kInflateBuffer bytes, and output is drained through a buffer
// of the same size. The negative window size makes zlib expect raw deflate with no header. Input
// that ends before the deflate stream does, a zlib error, or output past maxOutput all end the
// loop without Z_STREAM_END and so give none. Empty data also gives none.
std::optional<std::vector<uint8_t>> InflateRaw(std::span<const uint8_t> data, size_t maxOutput) {
  z_stream z;
  std::memset(&z, 0, sizeof z);
  if (inflateInit2(&z, -15) != Z_OK) return std::nullopt;
  std::vector<uint8_t> out;
  uint8_t buffer[kInflateBuffer];
  size_t offset = 0;
  int result = Z_OK;
  while (result != Z_STREAM_END) {
    if (z.avail_in == 0) {
      const size_t piece = std::min(kInflateBuffer, data.size() - offset);
      if (piece == 0) break;
      z.next_in = const_cast<Bytef*>(data.data() + offset);
      z.avail_in = uInt(piece);
      offset += piece;
    }
    z.next_out = buffer;
    z.avail_out = uInt(sizeof buffer);
    result = inflate(&z, Z_NO_FLUSH);
    if (result != Z_OK && result != Z_STREAM_END) break;
    const size_t produced = sizeof buffer - z.avail_out;
    // This is checked before appending, so out never exceeds maxOutput. Z_MEM_ERROR only marks the
    // result as failed.
    if (out.size() + produced > maxOutput) {
      result = Z_MEM_ERROR;
      break;
    }
    out.insert(out.end(), buffer, buffer + produced);
  }
  inflateEnd(&z);
  if (result != Z_STREAM_END) return std::nullopt;
  return out;
}

std::unique_ptr<TGfxImage> TGfxImage::Read(TStream& stream) {
  uint8_t magic[4];
  if (stream.Read(magic, 4) != 4 || std::memcmp(magic, "KAGF", 4) != 0) return nullptr;
  uint8_t countBytes[2];
  if (stream.Read(countBytes, 2) != 2) return nullptr;
  // The count is little-endian and at most 65535, which also bounds the reservation.
  const size_t count = size_t(countBytes[0]) | (size_t(countBytes[1]) << 8);
  auto image = std::unique_ptr<TGfxImage>(new TGfxImage);
  image->m_fields.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    TWideString key;
    TWideString value;
    // On any failure the stream is left where reading stopped; LoadPictureContainer restores it.
    if (!ReadText(stream, key) || !ReadText(stream, value)) return nullptr;
    image->m_fields.emplace_back(std::move(key), std::move(value));
  }
  // Field returns the first match, so a duplicated key yields its first value.
  std::optional<TWideString> file = image->Field(u"File");
  std::optional<TWideString> width = image->Field(u"Width");
  std::optional<TWideString> height = image->Field(u"Height");
  std::optional<TWideString> originalSize = image->Field(u"OriginalSize");
  if (!file || !width || !height || !originalSize) return nullptr;
  std::optional<int64_t> w = ParseInteger(*width);
  std::optional<int64_t> h = ParseInteger(*height);
  std::optional<int64_t> original = ParseInteger(*originalSize);
  // The sizes are narrowed to 32 bits only after PictureSizeAllowed has accepted them.
  // OriginalSize only has to parse.
  if (!w || !h || !original || !PictureSizeAllowed(*w, *h)) return nullptr;
  image->m_file = *file;
  image->m_width = int32_t(*w);
  image->m_height = int32_t(*h);
  image->m_originalSize = *original;
  // A size-cap error raised by ReadRestOfStream leaves Read as an exception, not as null.
  image->m_payload = ReadRestOfStream(stream);
  return image;
}

std::optional<TWideString> TGfxImage::Field(std::u16string_view key) const {
  for (const auto& [name, value] : m_fields) {
    if (name == key) return value;
  }
  return std::nullopt;
}

std::unique_ptr<TBitmap> TGfxImage::DecodePayload() {
  // The compressed bytes are moved out and released before decoding. They are therefore gone
  // whether inflating or decoding fails, and they are never held alongside the decoded pixels.
  std::vector<uint8_t> payload = std::move(m_payload);
  m_payload.clear();
  std::optional<std::vector<uint8_t>> bmp = InflateRaw(payload, PayloadLimit(m_width, m_height));
  payload = {};
  if (!bmp) return nullptr;
  return DecodeBmpPayload(*bmp);
}

TGfxBitmapStore::TGfxBitmapStore(TWideString name, std::unique_ptr<TGfxImage> image)
    : TSysBitmapStore(
          TImageParams{std::move(name), image->Width(), image->Height(), &FormatA8R8G8B8()}),
      m_image(std::move(image)) {}

TGfxBitmapStore::~TGfxBitmapStore() = default;

bool TGfxBitmapStore::LoadNativeLevel(int32_t level, TLevelRecord& out) {
  if (level != 0) return false;
  // m_decoded is set before decoding, so a failing payload is tried once only. After a failure
  // m_inner stays null and every later call returns false.
  if (!m_decoded) {
    m_decoded = true;
    YieldToLoadHook();
    std::unique_ptr<TBitmap> decoded = m_image->DecodePayload();
    YieldToLoadHook();
    if (!decoded) return false;
    // The inner store announces the decoded size and format, which need not match the container's
    // fields or A8R8G8B8.
    TImageParams params{Params().Name, decoded->Width(), decoded->Height(), &decoded->Format()};
    TBitmap* bitmap = decoded.release();
    // A TDirectBitmap gets an owning row-pointer wrapper before it goes into the inner store,
    // which owns whatever it is given.
    if (auto* direct = dynamic_cast<TDirectBitmap*>(bitmap)) {
      bitmap = new TSysDirectWrapper(direct, true);
    }
    m_inner = MakeRef<TWrapperBitmapStore>(std::move(params), bitmap, true);
  }
  if (!m_inner) return false;
  // The record borrows the inner store's level, which lives as long as m_inner does.
  out.SetBorrowed(&m_inner->GetMipLevel(0));
  out.Level = 0;
  return true;
}

TRef<TSysBitmapStore> LoadPictureContainer(TStream& stream, std::u16string_view name) {
  // Any standard exception other than EAbort counts as "not a container", while EAbort is passed
  // on. On a decline the stream is rewound, so the next loader sees the same bytes.
  const int64_t start = stream.GetPosition();
  std::unique_ptr<TGfxImage> image;
  try {
    image = TGfxImage::Read(stream);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception&) {
  }
  if (!image) {
    stream.SetPosition(start);
    return nullptr;
  }
  return MakeRef<TGfxBitmapStore>(TWideString(name), std::move(image));
}

}  // namespace orv
