#pragma once

#include "foundation/CommonObject.h"

namespace orv {

class TMemoryStream;

// Decodes a whole memory stream of raw deflate data into another memory stream in one call,
// through zlib's callback decoder with a 32 KiB window and 32 KiB input blocks.
class TInflator : public TCommonObject {
 public:
  ORV_CLASS_NAME(TInflator)

  // Reads `source` from its position and writes the decoded bytes at `destination`'s position.
  // Damaged or truncated data raises EZDecompressionError with zlib's text; a destination that
  // cannot take the bytes raises EStreamWriteError.
  void InflateAll(TMemoryStream& source, TMemoryStream& destination);
};

}  // namespace orv
