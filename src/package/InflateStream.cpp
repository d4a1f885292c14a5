/*
 * Builds the raw-deflate decoder, storing any negative declared size as -1.
 */
#include "package/InflateStream.h"

namespace orv {

TInflateStream::TInflateStream(TStream& source, int64_t declaredSize)
    : TZDecompressionStream(source, -15), m_declaredSize(declaredSize < 0 ? -1 : declaredSize) {}

}  // namespace orv
