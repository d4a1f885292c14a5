#pragma once

#include <cstdint>

#include "package/ZStream.h"

namespace orv {

// Decodes raw deflate data (no zlib or gzip wrapper), as package entries and the package
// directory are stored. The source is borrowed and must outlive the stream.
class TInflateStream : public TZDecompressionStream {
 public:
  ORV_CLASS_NAME(TInflateStream)

  // `declaredSize` is the decoded size when known, -1 when open; it is only reported by GetSize,
  // never trusted for reading.
  TInflateStream(TStream& source, int64_t declaredSize);

  int64_t GetSize() const override { return m_declaredSize; }

 private:
  int64_t m_declaredSize;
};

}  // namespace orv
