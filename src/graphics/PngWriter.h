#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/CommonException.h"

namespace orv {

class TBitmap;

// A PNG file could not be written (the file would not open, or the encoder failed).
ORV_EXCEPTION(EPngWriteError, TCommonException);

// All writers favour speed over size: zlib level 1 with one fixed row filter. The files stay
// lossless 8-bit PNGs that any reader takes.

// Writes the bitmap to path as an 8-bit PNG: RGBA when its format carries alpha, else RGB.
// Any thread; the bitmap is only read.
void WritePng(const std::string& path, const TBitmap& bitmap);

// Writes `height` rows of `width` pixels 0x00RRGGBB (top row first, rows `pitch` pixels apart;
// the top byte is ignored) as an 8-bit RGB PNG. Any thread.
void WritePngPixels(const std::string& path, int32_t width, int32_t height, const uint32_t* pixels,
                    size_t pitch);

// Encodes frames on one worker thread, so that the caller draws the next frame while the last
// is written. One frame is in hand at a time: Write first waits for the previous one. An error
// of a frame is raised by the next Write or by Finish. The files are the same as WritePngPixels
// writes, whatever the timing.
class TPngFrameWriter {
 public:
  TPngFrameWriter();
  // Waits for the frame in hand; an error left unreported is dropped.
  ~TPngFrameWriter();
  TPngFrameWriter(const TPngFrameWriter&) = delete;
  TPngFrameWriter& operator=(const TPngFrameWriter&) = delete;

  // Hands over a frame of width x height pixels 0x00RRGGBB, top row first. Raises the error of
  // the previous frame (this frame is then not written), or EPngWriteError when the pixel count
  // does not match the size.
  void Write(std::string path, int32_t width, int32_t height, std::vector<uint32_t> pixels);
  // Waits until the frame in hand is written; raises its error.
  void Finish();

 private:
  void Run();
  // Waits until no frame is in hand and raises a pending error. Needs m_lock held.
  void WaitIdle(std::unique_lock<std::mutex>& lock);

  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_busy = false;  // a frame is handed over and not yet written
  bool m_stop = false;
  std::exception_ptr m_error;
  std::string m_path;
  int32_t m_width = 0;
  int32_t m_height = 0;
  std::vector<uint32_t> m_pixels;
  std::thread m_thread;  // last: starts after the fields it reads exist
};

}  // namespace orv
