#include "graphics/BitmapStore.h"

#include <algorithm>
#include <cstring>

#include "foundation/CommonException.h"
#include "foundation/Log.h"
#include "foundation/Utf8.h"
#include "graphics/BitmapFactory.h"
#include "graphics/DirectBitmap.h"
#include "graphics/PixelRegistry.h"
#include "graphics/SysBitmap.h"
#include "graphics/SysBitmapUtils.h"
#include "package/LoadHook.h"

namespace orv {

namespace {

// Grey of a stand-in level: plainly not a picture, yet quiet on screen.
constexpr uint32_t kStandInColour = 0xFF808080u;

// Alpha formats work in A8R8G8B8 and all others in R8G8B8, so rotation and halving only ever
// handle 4- or 3-byte pixels.
const TCommonPixelFormat& WorkingFormat(const TCommonPixelFormat& format) {
  return format.HasAlpha() ? FormatA8R8G8B8() : FormatR8G8B8();
}

// The record's bitmap as a 24- or 32-bit row bitmap the store owns (converted when it is not
// one already, or when it must be changed in place and is not the store's).
TSysBitmap& WorkingBitmap(TLevelRecord& record, const TProgressEvent& onProgress, bool needOwned) {
  const TCommonPixelFormat& working = WorkingFormat(record.Bitmap->Format());
  auto* sys = dynamic_cast<TSysBitmap*>(record.Bitmap);
  // The bitmap is converted when it is not a row bitmap, is in another format, or must be changed
  // in place while borrowed; SetOwned then replaces the record's bitmap with the store-owned copy.
  if (sys == nullptr || &sys->Format() != &working || (needOwned && !record.Owned)) {
    std::unique_ptr<TBitmap> converted =
        CreateConverted(*record.Bitmap, &working, &TSysBitmap::StaticClass(), &onProgress);
    ORV_ASSERT(converted != nullptr, "Invalid Combination Of Bitmap Parameters");
    record.SetOwned(std::move(converted));
    sys = dynamic_cast<TSysBitmap*>(record.Bitmap);
    ORV_ASSERT(sys != nullptr, "");
  }
  return *sys;
}

template <size_t N>
void Rotate180Rows(TSysBitmap& bitmap) {
  const int32_t width = bitmap.Width();
  const int32_t height = bitmap.Height();
  uint8_t pixel[N];
  // Row top swaps with row bottom and the walk stops where they meet, so each pair is exchanged
  // once.
  for (int32_t top = 0, bottom = height - 1; top <= bottom; ++top, --bottom) {
    uint8_t* a = bitmap.ScanLine(top);
    uint8_t* b = bitmap.ScanLine(bottom);
    // Pixel x of the top row swaps with pixel width-1-x of the bottom row; on the middle row of an
    // odd height only half the row is walked.
    const int32_t count = top == bottom ? width / 2 : width;
    for (int32_t x = 0; x < count; ++x) {
      uint8_t* p = a + size_t(x) * N;
      uint8_t* q = b + size_t(width - 1 - x) * N;
      std::memcpy(pixel, p, N);
      std::memcpy(p, q, N);
      std::memcpy(q, pixel, N);
    }
  }
}

// Destination row y, column x takes the source pixel that the turn sends there.
template <size_t N, bool Clockwise>
void RotateQuarter(const TSysBitmap& source, TSysBitmap& destination,
                   const TProgressEvent& onProgress) {
  const int32_t srcWidth = source.Width();
  const int32_t srcHeight = source.Height();
  const int32_t dstWidth = destination.Width();    // srcHeight
  const int32_t dstHeight = destination.Height();  // srcWidth
  for (int32_t y = 0; y < dstHeight; ++y) {
    uint8_t* out = destination.ScanLine(y);
    for (int32_t x = 0; x < dstWidth; ++x) {
      // Clockwise: (sx, sy) -> (srcHeight-1-sy, sx), so sx = y, sy = srcHeight-1-x.
      // Anticlockwise: (sx, sy) -> (sy, srcWidth-1-sx), so sx = srcWidth-1-y, sy = x.
      const int32_t sx = Clockwise ? y : srcWidth - 1 - y;
      const int32_t sy = Clockwise ? srcHeight - 1 - x : x;
      // E.g. a clockwise turn of a source 3 wide and 2 high: destination x 0, y 2 takes source sx
      // 2, sy 1.
      std::memcpy(out + size_t(x) * N, source.ScanLine(sy) + size_t(sx) * N, N);
    }
    // A false answer stops the turn here, leaving the later destination rows unwritten.
    if (onProgress && !onProgress(float(y + 1) / float(dstHeight))) break;
  }
}

void RotateQuarterLevel(TLevelRecord& record, const TProgressEvent& onProgress, bool clockwise) {
  TSysBitmap& source = WorkingBitmap(record, onProgress, false);
  std::unique_ptr<TSysBitmap> turned =
      CreateSysBitmap(source.Height(), source.Width(), source.Format());
  turned->SetOnProgress(onProgress);
  if (source.BytesPerPixel() == 4) {
    clockwise ? RotateQuarter<4, true>(source, *turned, onProgress)
              : RotateQuarter<4, false>(source, *turned, onProgress);
  } else {
    clockwise ? RotateQuarter<3, true>(source, *turned, onProgress)
              : RotateQuarter<3, false>(source, *turned, onProgress);
  }
  // Replacing the record's bitmap may free source, so this step comes last.
  record.SetOwned(std::move(turned));
}

}  // namespace

void TAttachments::Add(std::unique_ptr<TCommonObject> object) {
  std::lock_guard lock(m_lock);
  m_items.push_back(std::move(object));
}

// Hands ownership of the matching item back to the caller; when the pointer is not held, it
// answers null and leaves the list unchanged.
std::unique_ptr<TCommonObject> TAttachments::Remove(const TCommonObject* object) {
  std::lock_guard lock(m_lock);
  auto it = std::find_if(m_items.begin(), m_items.end(),
                         [&](const auto& item) { return item.get() == object; });
  if (it == m_items.end()) return nullptr;
  std::unique_ptr<TCommonObject> removed = std::move(*it);
  m_items.erase(it);
  return removed;
}

int32_t TAttachments::Count() const {
  std::lock_guard lock(m_lock);
  return int32_t(m_items.size());
}

TBitmapStore::~TBitmapStore() = default;

int32_t TBitmapStore::CachedCount(int32_t level) {
  std::lock_guard lock(m_lock);
  if (level < 0 || size_t(level) >= m_levels.size()) return 0;
  return int32_t(m_levels[size_t(level)].size());
}

// The wrapper captures this, so it must not outlive the store; bitmaps the store keeps get the
// plain event back.
TProgressEvent TBitmapStore::WorkProgress() const {
  if (!LoadHookAttached()) return m_onProgress;
  return [this](float fraction) {
    CallLoadHook(const_cast<TBitmapStore*>(this));
    return m_onProgress ? m_onProgress(fraction) : true;
  };
}

void TBitmapStore::YieldToLoadHook() const {
  if (LoadHookAttached()) CallLoadHook(const_cast<TBitmapStore*>(this));
}

// A null format or class matches any bitmap; a class matches itself or any class derived from it.
TBitmap* TBitmapStore::AcceptBitmap(TBitmap& bitmap, const TBitmapClass* bitmapClass,
                                    const TCommonPixelFormat* format) {
  if (format != nullptr && format != &bitmap.Format()) return nullptr;
  if (bitmapClass != nullptr && !bitmap.Class().InheritsFrom(*bitmapClass)) return nullptr;
  return &bitmap;
}

TBitmap& TBitmapStore::GetMipLevel(int32_t level, const TCommonPixelFormat* format,
                                   const TBitmapClass* bitmapClass) {
  std::lock_guard lock(m_lock);
  // The level table grows to at least 4 entries and then by doubling: asking for level 5 on an
  // empty table grows it from 4 to 8.
  if (level >= 0 && size_t(level) >= m_levels.size()) {
    size_t grown = std::max<size_t>(m_levels.size(), 4);
    while (grown < size_t(level) + 1) grown *= 2;
    m_levels.resize(grown);
  }
  if (level >= 0) {
    for (TCachedBitmap& cached : m_levels[size_t(level)]) {
      if (TBitmap* accepted = AcceptBitmap(*cached.Bitmap, bitmapClass, format)) return *accepted;
    }
  }

  TBitmap* base = nullptr;
  // A level with nothing cached is loaded; LoadLevel runs while this call holds the lock, and
  // HalveLevel calls GetMipLevel again for the level above.
  if (level < 0 || m_levels[size_t(level)].empty()) {
    TLevelRecord record;
    record.Level = level;
    LoadLevel(level, format, record, bitmapClass);
    if (record.Bitmap == nullptr) {
      Assert("\"" + ClassName() + ".GetMipLevel(" + std::to_string(level) + ")\" Not Assigned",
             "graphics/BitmapStore", __LINE__);
    }
    ORV_ASSERT(record.Level == level, "Incorrect MipLevelIndex");
    TBitmap* loaded = record.Bitmap;
    // The loaded bitmap is cached first, owned when the record owned it, so later requests find it
    // as the level's base.
    m_levels[size_t(level)].push_back(TCachedBitmap{loaded, std::move(record.Owned)});
    if (TBitmap* accepted = AcceptBitmap(*loaded, bitmapClass, format)) return *accepted;
    base = loaded;
  } else {
    base = m_levels[size_t(level)].front().Bitmap;
  }

  const TCommonPixelFormat* target = format != nullptr ? format : &base->Format();
  const TProgressEvent work = WorkProgress();
  std::unique_ptr<TBitmap> converted = CreateConverted(*base, target, bitmapClass, &work);
  ORV_ASSERT(converted != nullptr, "Invalid Combination Of Bitmap Parameters");
  // The cached copy keeps the plain event, not the hook wrapper used during the conversion.
  converted->SetOnProgress(m_onProgress);
  TBitmap* result = converted.get();
  m_levels[size_t(level)].push_back(TCachedBitmap{result, std::move(converted)});
  return *result;
}

// Each picture turn maps to one level post-process; None answers null, meaning no post-process.
TPostProcess PostProcessForTurn(TPictureTurn turn) {
  switch (turn) {
    case TPictureTurn::HalfTurn:
      return &RotateLevel180;
    case TPictureTurn::QuarterTurn6:
      return &RotateLevelClockwise;
    case TPictureTurn::QuarterTurn8:
      return &RotateLevelAnticlockwise;
    case TPictureTurn::None:
      break;
  }
  return nullptr;
}

void RotateLevel180(TLevelRecord& record, const TProgressEvent& onProgress) {
  // Rotating in place needs a bitmap the store owns, so a borrowed one is copied first.
  TSysBitmap& bitmap = WorkingBitmap(record, onProgress, true);
  if (bitmap.BytesPerPixel() == 4)
    Rotate180Rows<4>(bitmap);
  else
    Rotate180Rows<3>(bitmap);
}

void RotateLevelClockwise(TLevelRecord& record, const TProgressEvent& onProgress) {
  RotateQuarterLevel(record, onProgress, true);
}

void RotateLevelAnticlockwise(TLevelRecord& record, const TProgressEvent& onProgress) {
  RotateQuarterLevel(record, onProgress, false);
}

TSize TSysBitmapStore::LevelSize(TSize size, int32_t level) {
  for (int32_t i = 0; i < level; ++i) {
    // Each level rounds up: 5x3 becomes 3x2 at level 1 and 2x1 at level 2; the 64-bit sum keeps
    // the largest width from overflowing.
    size.Width = int32_t((int64_t{size.Width} + 1) / 2);
    size.Height = int32_t((int64_t{size.Height} + 1) / 2);
  }
  return size;
}

void TSysBitmapStore::ApplyOrientation(const TOrientationHook& hook) {
  if (!hook) return;
  // The hook sees the picture's name and size and answers the turn; with no hook the current
  // post-process stays.
  m_postProcess = PostProcessForTurn(hook(m_params.Name, m_params.Width, m_params.Height));
}

bool TSysBitmapStore::LoadFailed() {
  std::lock_guard lock(Lock());
  return m_loadFailed;
}

TBitmap* TSysBitmapStore::AcceptBitmap(TBitmap& bitmap, const TBitmapClass* bitmapClass,
                                       const TCommonPixelFormat* format) {
  // When a direct-bitmap class is asked for, a TSysDirectWrapper's inner bitmap is offered before
  // the wrapper itself.
  if (bitmapClass != nullptr && bitmapClass->InheritsFrom(TDirectBitmap::StaticClass())) {
    if (auto* wrapper = dynamic_cast<TSysDirectWrapper*>(&bitmap)) {
      if (TBitmap* inner = TBitmapStore::AcceptBitmap(*wrapper->Bitmap(), bitmapClass, format)) {
        return inner;
      }
    }
  }
  return TBitmapStore::AcceptBitmap(bitmap, bitmapClass, format);
}

void TSysBitmapStore::LoadLevel(int32_t level, const TCommonPixelFormat* format, TLevelRecord& out,
                                const TBitmapClass* bitmapClass) {
  ORV_ASSERT(level >= 0, "TSysBitmapStore.GetMipLevel - Index<0");
  if (!m_loadFailed) {
    try {
      if (LoadNativeLevel(level, out)) {
        out.Bitmap->SetOnProgress(OnProgress());
        if (m_postProcess != nullptr) {
          // The hook runs before the post-process, which may take long and may replace the
          // record's bitmap.
          YieldToLoadHook();
          m_postProcess(out, WorkProgress());
          // The post-process may have put a new bitmap in the record, so the plain event is set on
          // it again.
          out.Bitmap->SetOnProgress(OnProgress());
        }
        out.Level = level;
        return;
      }
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception& e) {
      // The picture is damaged although its header was fine: stand in for it from now on.
      m_loadFailed = true;
      GlobalLog().WriteLine("Picture \"" + WideToUTF8(m_params.Name) + "\" level " +
                            std::to_string(level) + " failed to decode: " + e.what());
      out = TLevelRecord{};
      StandIn(level, out);
      return;
    }
  }
  if (level == 0) {
    // Level 0 is always native; a store without it has lost its picture.
    if (!m_loadFailed) {
      m_loadFailed = true;
      GlobalLog().WriteLine("Picture \"" + WideToUTF8(m_params.Name) + "\" has no picture data");
    }
    StandIn(level, out);
    return;
  }
  HalveLevel(level, format, out, bitmapClass);
}

void TSysBitmapStore::StandIn(int32_t level, TLevelRecord& out) {
  const TSize size = LevelSize(TSize{m_params.Width, m_params.Height}, level);
  const TCommonPixelFormat& working =
      WorkingFormat(m_params.Format != nullptr ? *m_params.Format : FormatR8G8B8());
  std::unique_ptr<TSysBitmap> bitmap =
      CreateSysBitmap(std::max(size.Width, 1), std::max(size.Height, 1), working);
  bitmap->FillRect(TRect{0, 0, bitmap->Width(), bitmap->Height()}, kStandInColour);
  bitmap->SetOnProgress(OnProgress());
  out.SetOwned(std::move(bitmap));
  out.Level = level;
}

void TSysBitmapStore::HalveLevel(int32_t level, const TCommonPixelFormat* format, TLevelRecord& out,
                                 const TBitmapClass* bitmapClass) {
  const TCommonPixelFormat& working =
      WorkingFormat(m_params.Format != nullptr ? *m_params.Format : FormatR8G8B8());
  // Fetching the level above in the working format as a TSysBitmap may in turn halve its own level
  // above, down to level 0.
  auto& previous =
      static_cast<TSysBitmap&>(GetMipLevel(level - 1, &working, &TSysBitmap::StaticClass()));
  const int32_t width = int32_t((int64_t{previous.Width()} + 1) / 2);
  const int32_t height = int32_t((int64_t{previous.Height()} + 1) / 2);

  std::unique_ptr<TSysBitmap> halved;
  // The requested class is used only when the result is already in the working format and the
  // class is a row bitmap; otherwise a plain row bitmap is made.
  if ((format == nullptr || format == &working) && bitmapClass != nullptr &&
      bitmapClass->InheritsFrom(TSysBitmap::StaticClass())) {
    std::unique_ptr<TBitmap> made =
        CreateBitmap(width, height, working, OnProgress(), nullptr, bitmapClass);
    if (auto* sys = dynamic_cast<TSysBitmap*>(made.get())) {
      made.release();
      halved.reset(sys);
    }
  }
  if (!halved) halved = CreateSysBitmap(width, height, working);
  // The halving reports each row to the destination's event, which yields to the load hook.
  YieldToLoadHook();
  halved->SetOnProgress(WorkProgress());
  if (working.BytesPerPixel() == 4)
    HalveBitmap32(previous, *halved);
  else
    HalveBitmap24(previous, *halved);
  // The plain event goes back on once halving ends, so the kept bitmap holds no wrapper that
  // captures the store.
  halved->SetOnProgress(OnProgress());
  out.SetOwned(std::move(halved));
  out.Level = level;
}

TWrapperBitmapStore::TWrapperBitmapStore(TImageParams params, TBitmap* bitmap, bool owned)
    : TSysBitmapStore(std::move(params)), m_bitmap(bitmap) {
  // m_bitmap always points at the bitmap; m_owned frees it with the store only when owned is true.
  if (owned) m_owned.reset(bitmap);
}

TWrapperBitmapStore::~TWrapperBitmapStore() = default;

bool TWrapperBitmapStore::LoadNativeLevel(int32_t level, TLevelRecord& out) {
  if (level != 0 || m_bitmap == nullptr) return false;
  out.SetBorrowed(m_bitmap);
  out.Level = 0;
  return true;
}

int32_t ChooseMipLevel(int32_t width, int32_t height, int32_t targetWidth, int32_t targetHeight) {
  ORV_ASSERT(targetWidth > 0 && targetHeight > 0, "");
  int32_t count = 0;
  int64_t w = width;
  int64_t h = height;
  // E.g. 1000x800 with a 200x200 target: halving gives 500x400, then 250x200, and stops because
  // 200 is not above 200; count 2 gives level 1.
  while (w > targetWidth && h > targetHeight) {
    ++count;
    w = (w + 1) / 2;
    h = (h + 1) / 2;
  }
  return count > 0 ? count - 1 : 0;
}

}  // namespace orv
