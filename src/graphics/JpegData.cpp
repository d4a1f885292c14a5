#include "graphics/JpegData.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include <jpeglib.h>

#include "graphics/PictureLimits.h"

namespace orv {

namespace {

// The library reports a fatal error by calling error_exit, which must not return. Ours longjmps
// back into the one function that called the library; that function owns no C++ objects, so no
// destructor is skipped, and the exception is raised by its caller after the C frames are gone.
struct TJpegErrorManager {
  jpeg_error_mgr Pub;
  std::jmp_buf Jump;
  int Code;
};

extern "C" void JpegErrorExit(j_common_ptr info) {
  auto* manager = reinterpret_cast<TJpegErrorManager*>(info->err);
  manager->Code = info->err->msg_code;
  std::longjmp(manager->Jump, 1);
}

// Warnings and trace messages are ignored: a slightly damaged file still shows what decodes.
extern "C" void JpegEmitMessage(j_common_ptr, int) {}
extern "C" void JpegOutputMessage(j_common_ptr) {}

struct TJpegProgress {
  jpeg_progress_mgr Pub;
  TJpegDecodeTarget* Target;
};

extern "C" void JpegProgressMonitor(j_common_ptr info) {
  auto* progress = reinterpret_cast<TJpegProgress*>(info->progress);
  const jpeg_progress_mgr& p = progress->Pub;
  if (p.pass_limit <= 0 || p.total_passes <= 0) return;
  const double percent =
      (double(p.pass_counter) / double(p.pass_limit) + p.completed_passes) * 100.0 / p.total_passes;
  progress->Target->Progress(float(percent * 0.01));
}

// Everything one call into the library uses. Plain data held by the C++ caller, so that nothing
// the jump lands on lives in a register of the jumping function.
struct TJpegJob {
  jpeg_decompress_struct Info;
  TJpegErrorManager Error;
  TJpegProgress Progress;
  const uint8_t* Data;
  size_t Size;
  // Decode only.
  int ScaleDenom;
  TJpegDecodeTarget* Target;
  // Results.
  int Width;
  int Height;
  bool Greyscale;
  bool MultiScan;
  bool Aborted;
};

void PrepareJob(TJpegJob* job) {
  job->Info.err = jpeg_std_error(&job->Error.Pub);
  job->Error.Pub.error_exit = JpegErrorExit;
  job->Error.Pub.emit_message = JpegEmitMessage;
  job->Error.Pub.output_message = JpegOutputMessage;
  job->Error.Code = 0;
}

// Returns 0 on success, else the library's message code. Owns no C++ objects.
int ReadHeaderUnguarded(TJpegJob* job) {
  PrepareJob(job);
  if (setjmp(job->Error.Jump) != 0) {
    jpeg_destroy_decompress(&job->Info);
    return job->Error.Code != 0 ? job->Error.Code : -1;
  }
  jpeg_create_decompress(&job->Info);
  jpeg_mem_src(&job->Info, job->Data, static_cast<unsigned long>(job->Size));
  jpeg_read_header(&job->Info, TRUE);
  job->Width = int(job->Info.image_width);
  job->Height = int(job->Info.image_height);
  job->Greyscale = job->Info.jpeg_color_space == JCS_GRAYSCALE;
  job->MultiScan = jpeg_has_multiple_scans(&job->Info) != 0;
  jpeg_destroy_decompress(&job->Info);
  return 0;
}

// Returns 0 on success, else the library's message code. Owns no C++ objects; the target's
// functions are noexcept.
int DecodeUnguarded(TJpegJob* job) {
  PrepareJob(job);
  if (setjmp(job->Error.Jump) != 0) {
    jpeg_destroy_decompress(&job->Info);
    return job->Error.Code != 0 ? job->Error.Code : -1;
  }
  jpeg_create_decompress(&job->Info);
  jpeg_decompress_struct* info = &job->Info;
  job->Progress.Pub.progress_monitor = JpegProgressMonitor;
  job->Progress.Target = job->Target;
  info->progress = &job->Progress.Pub;
  jpeg_mem_src(info, job->Data, static_cast<unsigned long>(job->Size));
  jpeg_read_header(info, TRUE);
  info->scale_num = 1;
  info->scale_denom = static_cast<unsigned int>(job->ScaleDenom);
  info->dct_method = JDCT_IFAST;
  info->do_block_smoothing = FALSE;
  const bool grey = info->jpeg_color_space == JCS_GRAYSCALE;
  if (grey) {
    info->out_color_space = JCS_GRAYSCALE;
    info->quantize_colors = TRUE;
    info->desired_number_of_colors = 236;
    info->dither_mode = JDITHER_ORDERED;
    info->two_pass_quantize = FALSE;
  } else {
    // The library writes blue, green, red straight into our rows.
    info->out_color_space = JCS_EXT_BGR;
  }
  jpeg_start_decompress(info);
  const int width = int(info->output_width);
  const int height = int(info->output_height);
  if (!job->Target->Allocate(width, height)) {
    job->Aborted = true;
    jpeg_destroy_decompress(info);
    return 0;
  }
  if (grey) {
    JSAMPARRAY line = (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE,
                                                 JDIMENSION(width), 1);
    const JSAMPLE* levels = info->colormap[0];
    while (info->output_scanline < info->output_height) {
      const int y = int(info->output_scanline);
      if (jpeg_read_scanlines(info, line, 1) != 1) break;
      uint8_t* row = job->Target->Row(y);
      const JSAMPLE* indices = line[0];
      for (int x = 0; x < width; ++x) {
        const uint8_t level = levels[indices[x]];
        row[3 * x] = level;
        row[3 * x + 1] = level;
        row[3 * x + 2] = level;
      }
    }
  } else {
    // Several rows per call where the decoder produces them together (subsampled chroma).
    JSAMPROW rows[16];
    while (info->output_scanline < info->output_height) {
      const int y = int(info->output_scanline);
      int count = int(info->output_height) - y;
      if (count > 16) count = 16;
      for (int i = 0; i < count; ++i) rows[i] = job->Target->Row(y + i);
      if (jpeg_read_scanlines(info, rows, JDIMENSION(count)) == 0) break;
    }
  }
  jpeg_finish_decompress(info);
  jpeg_destroy_decompress(info);
  return 0;
}

[[noreturn]] void RaiseJpegError(int code) {
  throw EJPEG("JPEG error #" + std::to_string(code));
}

int32_t ScaledSize(int32_t size, int32_t scaleLevel) {
  const int64_t denom = int64_t{1} << scaleLevel;
  return int32_t((int64_t{size} + denom - 1) / denom);
}

}  // namespace

TRef<TJPEGData> TJPEGData::Create(std::vector<uint8_t> bytes) {
  TJpegJob job;
  std::memset(&job, 0, sizeof job);
  job.Data = bytes.data();
  job.Size = bytes.size();
  const int code = ReadHeaderUnguarded(&job);
  if (code != 0) RaiseJpegError(code);
  if (!PictureSizeAllowed(job.Width, job.Height)) {
    throw EJPEG("JPEG picture of " + std::to_string(job.Width) + " x " +
                std::to_string(job.Height) + " pixels declined");
  }
  return MakeRef<TJPEGData>(std::move(bytes), job.Width, job.Height, job.Greyscale, job.MultiScan);
}

int32_t TJPEGData::ScaledWidth(int32_t scaleLevel) const {
  return ScaledSize(m_width, scaleLevel);
}

int32_t TJPEGData::ScaledHeight(int32_t scaleLevel) const {
  return ScaledSize(m_height, scaleLevel);
}

void TJPEGData::Decode(int32_t scaleLevel, TJpegDecodeTarget& target) const {
  OrvAssert(scaleLevel >= 0 && scaleLevel <= 3, "TJPEGData.Decode - scale out of range");
  TJpegJob job;
  std::memset(&job, 0, sizeof job);
  job.Data = m_bytes.data();
  job.Size = m_bytes.size();
  job.ScaleDenom = 1 << scaleLevel;
  job.Target = &target;
  const int code = DecodeUnguarded(&job);
  if (code != 0) RaiseJpegError(code);
  if (job.Aborted) throw EJPEG("JPEG decode abandoned: no memory for the picture");
  target.Progress(1.0f);
}

}  // namespace orv
