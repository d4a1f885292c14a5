#pragma once

#include <string>

#include "foundation/CommonException.h"

namespace orv {

class TBitmap;

// A PNG file could not be written (the file would not open, or the encoder failed).
ORV_EXCEPTION(EPngWriteError, TCommonException);

// Writes the bitmap to path as an 8-bit PNG: RGBA when its format carries alpha, else RGB.
// Any thread; the bitmap is only read.
void WritePng(const std::string& path, const TBitmap& bitmap);

}  // namespace orv
