#include "package/ZStream.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace orv {

namespace {

constexpr const char* kInvalidOperation = "Invalid ZStream operation!";
// Forward seeks decode into a scratch buffer of this size.
constexpr size_t kSkipPieceBytes = 8192;

}  // namespace

std::string ZLibErrorText(int code) {
  const char* text = zError(code);
  return text != nullptr && *text != '\0' ? text : "zlib error " + std::to_string(code);
}

struct TCustomZStream::TZState {
  ~TZState() {
    if (initialized) inflateEnd(&stream);
  }
  z_stream stream{};
  bool initialized = false;
};

TCustomZStream::TCustomZStream(TStream& source)
    : m_source(source),
      m_sourceStart(source.GetPosition()),
      m_sourceLeft(m_sourceStart),
      m_z(std::make_unique<TZState>()),
      m_input(new uint8_t[kInputBytes]) {}

TCustomZStream::~TCustomZStream() = default;

TZDecompressionStream::TZDecompressionStream(TStream& source) : TZDecompressionStream(source, 15) {}

TZDecompressionStream::TZDecompressionStream(TStream& source, int windowBits)
    : TCustomZStream(source) {
  z_stream& z = m_z->stream;
  z.next_in = m_input.get();
  z.avail_in = 0;
  const int result = inflateInit2(&z, windowBits);
  if (result != Z_OK) throw EZDecompressionError(ZLibErrorText(result));
  m_z->initialized = true;
}

void TZDecompressionStream::Restart() {
  z_stream& z = m_z->stream;
  const int result = inflateReset(&z);
  if (result != Z_OK) throw EZDecompressionError(ZLibErrorText(result));
  z.next_in = m_input.get();
  z.avail_in = 0;
  m_source.SetPosition(m_sourceStart);
  m_sourceLeft = m_sourceStart;
  m_delivered = 0;
  m_finished = false;
  m_sourceDry = false;
}

size_t TZDecompressionStream::Inflate(uint8_t* out, size_t count) {
  z_stream& z = m_z->stream;
  z.next_out = out;
  z.avail_out = static_cast<uInt>(count);
  while (z.avail_out > 0 && !m_finished) {
    if (z.avail_in == 0 && !m_sourceDry) {
      const size_t got = m_source.Read(m_input.get(), kInputBytes);
      m_sourceLeft = m_source.GetPosition();
      z.next_in = m_input.get();
      z.avail_in = static_cast<uInt>(got);
      if (got == 0) {
        m_sourceDry = true;
      } else if (m_progress) {
        m_progress();
      }
    }
    const uInt inBefore = z.avail_in;
    const uInt outBefore = z.avail_out;
    // zlib may still hold output after it has taken all its input (the end of the last block
    // waits in its bit buffer); only a call without new input brings it out. So inflate keeps
    // being called while it makes progress, input or not.
    const int result = inflate(&z, Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
      m_finished = true;
      z.avail_in = 0;  // whatever follows the compressed data is not ours
      break;
    }
    if (result == Z_NEED_DICT) throw EZDecompressionError(ZLibErrorText(Z_DATA_ERROR));
    // Z_BUF_ERROR only says that this call could do nothing; whether that is fatal depends on
    // whether more input can come.
    if (result != Z_OK && result != Z_BUF_ERROR) throw EZDecompressionError(ZLibErrorText(result));
    const bool progressed = z.avail_in != inBefore || z.avail_out != outBefore;
    if (!progressed && z.avail_in == 0 && m_sourceDry) {
      // The source is exhausted and the decoder cannot go on: the data was cut short.
      throw EZDecompressionError(ZLibErrorText(Z_BUF_ERROR));
    }
    if (!progressed && z.avail_in != 0) {
      // Input and room for output, yet no progress: zlib never does this for valid use. Refuse
      // rather than spin.
      throw EZDecompressionError(ZLibErrorText(Z_STREAM_ERROR));
    }
  }
  return count - z.avail_out;
}

size_t TZDecompressionStream::Read(void* buffer, size_t count) {
  if (count == 0 || m_finished) return 0;
  // Another user of the source may have moved it since the last refill.
  if (m_source.GetPosition() != m_sourceLeft) m_source.SetPosition(m_sourceLeft);
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < count && !m_finished) {
    // zlib counts in 32 bits.
    const size_t piece = std::min<size_t>(count - done, UINT_MAX);
    const size_t got = Inflate(out + done, piece);
    done += got;
    m_delivered += static_cast<int64_t>(got);
    if (got < piece) break;
  }
  return done;
}

void TZDecompressionStream::Skip(int64_t count) {
  if (count <= 0) return;
  uint8_t scratch[kSkipPieceBytes];
  while (count > 0) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(count, kSkipPieceBytes));
    const size_t got = Read(scratch, want);
    if (got == 0) throw EStreamReadError();
    count -= static_cast<int64_t>(got);
  }
}

void TZDecompressionStream::SkipToEnd() {
  uint8_t scratch[kSkipPieceBytes];
  while (Read(scratch, sizeof scratch) != 0) {
  }
}

void TZDecompressionStream::SetPosition(int64_t position) {
  if (position == m_delivered) return;
  if (position == 0) {
    Restart();
  } else if (position > m_delivered) {
    Skip(position - m_delivered);
  } else {
    throw EZDecompressionError(kInvalidOperation);
  }
}

void TZDecompressionStream::SetSize(int64_t) {
  throw EZDecompressionError(kInvalidOperation);
}

size_t TZDecompressionStream::Write(const void*, size_t) {
  throw EZDecompressionError(kInvalidOperation);
}

}  // namespace orv
