/*
 * Decodes a byte stream into UTF-16 code units. FindReader tries the byte-order marks in table
 * order, rewinding after each miss, and creates the first reader that accepts, with the stream
 * left just past the mark. Each reader buffers raw bytes and keeps m_bufferStart plus m_offset
 * equal to the stream offset of the next unconsumed byte, while TTextReader::Read counts delivered
 * units in m_charCount. A position records that count and offset for the reader that made it, and
 * SetPosition refuses one from any other reader.
 */
#include "config/TextReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>

namespace orv {

namespace {

class TUnicodeTextPosition : public TTextPosition {
 public:
  TUnicodeTextPosition(const TTextReader* owner, int64_t charCount, int64_t offset, size_t skip)
      : owner(owner), charCount(charCount), offset(offset), skip(skip) {}
  ORV_CLASS_NAME(TUnicodeTextPosition)

  const TTextReader* owner;
  // Units delivered before this position; SetPosition restores it.
  int64_t charCount;
  // Stream offset of the next unread byte.
  int64_t offset;
  // Units to skip after seeking there: 1 when the low half of a pair is still owed.
  size_t skip;
};

class TAnsiPosition : public TTextPosition {
 public:
  TAnsiPosition(const TTextReader* owner, int64_t charCount, int64_t offset)
      : owner(owner), charCount(charCount), offset(offset) {}
  ORV_CLASS_NAME(TAnsiPosition)

  const TTextReader* owner;
  int64_t charCount;
  int64_t offset;
};

// Units per scratch read in Skip, which bounds the stack array.
constexpr size_t kSkipPiece = 2048;

}  // namespace

// ---- TTextReader

size_t TTextReader::Read(TWideString& destination, size_t first, size_t count) {
  if (first >= destination.size()) return 0;
  // A first index at or past the end reads nothing; count is cut to the room after first.
  count = std::min(count, destination.size() - first);
  return Read(destination.data() + first, count);
}

size_t TTextReader::Read(TWideChar* destination, size_t count) {
  const size_t delivered = ReadUnits(destination, count);
  // Every delivered unit of every reader is counted here, so positions can compare counts without
  // decoding.
  m_charCount += static_cast<int64_t>(delivered);
  return delivered;
}

size_t TTextReader::Skip(size_t count) {
  std::array<TWideChar, kSkipPiece> scratch;
  size_t skipped = 0;
  while (skipped < count) {
    const size_t piece = std::min(count - skipped, kSkipPiece);
    const size_t got = Read(scratch.data(), piece);
    skipped += got;
    // A short read means end of text; the units skipped so far are returned.
    if (got < piece) break;
  }
  return skipped;
}

void TTextReader::SeekStream(int64_t offset) {
  m_stream->SetPosition(offset);
  // A stream that cannot reach the offset raises EStreamSeekError rather than leaving the reader
  // out of step.
  if (m_stream->GetPosition() != offset) throw EStreamSeekError();
}

// ---- TUnicodeReader

TUnicodeReader::TUnicodeReader(TStream& stream)
    : TTextReader(stream), m_buffer(kBufferBytes), m_bufferStart(stream.GetPosition()) {}

bool TUnicodeReader::Refill() {
  const size_t unread = m_fill - m_offset;
  // Unread bytes (an odd byte, or a partly buffered UTF-8 sequence) move to the front;
  // m_bufferStart grows by the consumed bytes so m_bufferStart + m_offset still names the same
  // stream byte.
  if (unread != 0 && m_offset != 0) {
    std::memmove(m_buffer.data(), m_buffer.data() + m_offset, unread);
  }
  m_bufferStart += static_cast<int64_t>(m_offset);
  m_offset = 0;
  m_fill = unread;
  const size_t got = m_stream->Read(m_buffer.data() + m_fill, kBufferBytes - m_fill);
  m_fill += got;
  // False when the stream gave no new bytes, even if unread bytes remain.
  return got != 0;
}

size_t TUnicodeReader::ReadUnits(TWideChar* destination, size_t count) {
  size_t delivered = 0;
  while (delivered < count) {
    // Decode stops short when no whole character is buffered, so the loop refills and decodes
    // again.
    delivered += Decode(destination + delivered, count - delivered);
    if (delivered == count) break;
    if (!Refill()) {
      // Bytes that make no whole character are an error; the units before them are delivered
      // first, and the next read reports it.
      if (delivered == 0 && m_offset < m_fill) TrailingBytes();
      break;
    }
  }
  return delivered;
}

size_t TUnicodeReader::Decode(TWideChar* destination, size_t count) {
  // Only whole byte pairs are decoded; an odd last byte waits for the next refill. Example: 0x41
  // 0x00 gives u'A'.
  const size_t units = std::min(count, (m_fill - m_offset) / 2);
  const uint8_t* bytes = m_buffer.data() + m_offset;
  for (size_t i = 0; i < units; ++i) {
    destination[i] = static_cast<TWideChar>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  m_offset += 2 * units;
  return units;
}

std::unique_ptr<TTextPosition> TUnicodeReader::GetPosition() const {
  // While the low half of a split pair is owed, the position is the start of that
  // four-or-more-byte sequence with skip 1, since the low half exists only in the buffer.
  if (m_pendingHalf >= 0) {
    return std::make_unique<TUnicodeTextPosition>(this, m_charCount, m_pendingHalf, 1);
  }
  return std::make_unique<TUnicodeTextPosition>(this, m_charCount,
                                                m_bufferStart + static_cast<int64_t>(m_offset), 0);
}

void TUnicodeReader::SetPosition(const TTextPosition& position) {
  const auto* target = dynamic_cast<const TUnicodeTextPosition*>(&position);
  if (target == nullptr || target->owner != this) throw EIncorrectPositionValue();
  const int64_t offset =
      m_pendingHalf >= 0 ? m_pendingHalf : m_bufferStart + static_cast<int64_t>(m_offset);
  const size_t skip = m_pendingHalf >= 0 ? 1 : 0;
  // Already there: no seek, and the buffer is kept.
  if (target->charCount == m_charCount && target->offset == offset && target->skip == skip) {
    return;
  }
  SeekStream(target->offset);
  m_fill = 0;
  m_offset = 0;
  m_bufferStart = target->offset;
  m_pendingHalf = -1;
  // The count is set to before the skipped units; Skip decodes them again and counts them back,
  // and for a split pair re-creates the owed low half.
  m_charCount = target->charCount - static_cast<int64_t>(target->skip);
  if (target->skip != 0 && Skip(target->skip) < target->skip) throw EStreamSeekError();
}

// ---- TUnicodeBEReader

size_t TUnicodeBEReader::Decode(TWideChar* destination, size_t count) {
  const size_t units = std::min(count, (m_fill - m_offset) / 2);
  const uint8_t* bytes = m_buffer.data() + m_offset;
  for (size_t i = 0; i < units; ++i) {
    // Big-endian: the first byte of each pair is the high byte.
    destination[i] = static_cast<TWideChar>((bytes[2 * i] << 8) | bytes[2 * i + 1]);
  }
  m_offset += 2 * units;
  return units;
}

// ---- TUTF8Reader

size_t TUTF8Reader::Decode(TWideChar* destination, size_t count) {
  uint8_t* bytes = m_buffer.data();
  const size_t end = m_fill;
  // A low half owed from the previous call is cleared at the end only when no new pair was split
  // during this call.
  const int64_t pendingBefore = m_pendingHalf;
  size_t offset = m_offset;
  size_t units = 0;
  // Works on a local offset; m_offset is written only on return or just before a throw, leaving it
  // at the bad sequence's lead byte.
  while (units < count && offset < end) {
    const uint8_t lead = bytes[offset];
    if (lead < 0x80) {
      destination[units++] = lead;
      ++offset;
      continue;
    }
    size_t more;
    uint32_t value;
    // The lead byte gives the number of continuation bytes and its payload bits; 0x80 to 0xBF,
    // 0xFE and 0xFF are no lead.
    if (lead >= 0xC0 && lead <= 0xDF) {
      more = 1, value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2, value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
      more = 3, value = lead & 0x07;
    } else if (lead >= 0xF8 && lead <= 0xFB) {
      more = 4, value = lead & 0x03;
    } else if (lead >= 0xFC && lead <= 0xFD) {
      more = 5, value = lead & 0x01;
    } else {
      m_offset = offset;
      throw EInvalidChar();
    }
    // Breaking leaves offset at the lead, so Refill keeps the whole sequence for the next pass.
    if (end - offset <= more) break;  // the rest of the sequence is not buffered yet
    for (size_t k = 1; k <= more; ++k) {
      const uint8_t c = bytes[offset + k];
      if ((c & 0xC0) != 0x80) {
        m_offset = offset;
        throw EInvalidChar();
      }
      value = (value << 6) | (c & 0x3F);
    }
    const size_t next = offset + 1 + more;
    if (value < 0x10000) {
      destination[units++] = static_cast<TWideChar>(value);
      offset = next;
      continue;
    }
    // Values beyond U+10FFFF have no UTF-16 form.
    if (value > 0x10FFFF) {
      m_offset = offset;
      throw EInvalidChar();
    }
    // Example: U+10000 gives the pair 0xD800, 0xDC00.
    const auto high = static_cast<TWideChar>(0xD800 + ((value - 0x10000) >> 10));
    const auto low = static_cast<TWideChar>(0xDC00 + (value & 0x3FF));
    destination[units++] = high;
    if (units < count) {
      destination[units++] = low;
      offset = next;
      continue;
    }
    // Room for one unit only: deliver the high half now and leave the low half in the buffer,
    // re-encoded as a three-byte sequence over the tail of the consumed one, for the next read.
    bytes[next - 3] = static_cast<uint8_t>(0xE0 | (low >> 12));
    bytes[next - 2] = static_cast<uint8_t>(0x80 | ((low >> 6) & 0x3F));
    bytes[next - 1] = static_cast<uint8_t>(0x80 | (low & 0x3F));
    // A value of 0x10000 or more takes at least four bytes, so the three rewritten bytes lie
    // inside the consumed sequence; the sequence's start is recorded for GetPosition.
    m_pendingHalf = m_bufferStart + static_cast<int64_t>(offset);
    offset = next - 3;
    break;
  }
  // The owed low half was the first unit decoded here.
  if (units != 0 && pendingBefore >= 0 && m_pendingHalf == pendingBefore) m_pendingHalf = -1;
  m_offset = offset;
  return units;
}

void TUTF8Reader::TrailingBytes() {
  // An incomplete sequence at the end of the stream is an error.
  throw EInvalidChar();
}

// ---- TAnsiReader

TAnsiReader::TAnsiReader(TStream& stream, TRef<TAnsiCodePage> codePage)
    : TTextReader(stream),
      m_codePage(std::move(codePage)),
      m_buffer(kBufferBytes),
      m_bufferStart(stream.GetPosition()) {}

size_t TAnsiReader::ReadUnits(TWideChar* destination, size_t count) {
  const TAnsiCodePage& page = *m_codePage;
  size_t units = 0;
  while (units < count) {
    // Refills when the buffer is used up, or when on a double-byte page a lead byte is the last
    // buffered byte.
    if (m_offset >= m_fill || (page.IsDoubleByte() && m_offset + 1 == m_fill &&
                               page.Lead(m_buffer[m_offset]) != nullptr)) {
      // Refill, keeping a lead byte whose trail byte is still in the stream.
      const size_t unread = m_fill - m_offset;
      // At most one unread byte exists here, that lead byte, which moves to the front.
      if (unread != 0) m_buffer[0] = m_buffer[m_offset];
      m_bufferStart += static_cast<int64_t>(m_offset);
      m_offset = 0;
      m_fill = unread;
      const size_t got = m_stream->Read(m_buffer.data() + m_fill, kBufferBytes - m_fill);
      m_fill += got;
      if (got == 0) {
        if (unread != 0) {  // a lead byte at the very end maps to nothing
          // Emits a 0 unit and consumes the byte, so the next call finds the text ended.
          destination[units++] = 0;
          m_offset = m_fill;
        }
        break;
      }
    }
    const uint8_t* bytes = m_buffer.data();
    if (!page.IsDoubleByte()) {
      const size_t n = std::min(count - units, m_fill - m_offset);
      // Single-byte pages map each byte through the page, as many as both the buffer and count
      // allow.
      for (size_t i = 0; i < n; ++i) destination[units + i] = page.Single(bytes[m_offset + i]);
      units += n;
      m_offset += n;
      continue;
    }
    while (units < count && m_offset < m_fill) {
      const uint8_t byte = bytes[m_offset];
      if (const TDBCSInfo* lead = page.Lead(byte)) {
        // A lead whose trail byte is not yet buffered waits; the outer loop refills.
        if (m_offset + 1 == m_fill) break;
        // The lead's table maps the trail byte to a single unit.
        destination[units++] = lead->trail[bytes[m_offset + 1]];
        m_offset += 2;
      } else {
        destination[units++] = page.Single(byte);
        ++m_offset;
      }
    }
  }
  return units;
}

std::unique_ptr<TTextPosition> TAnsiReader::GetPosition() const {
  return std::make_unique<TAnsiPosition>(this, m_charCount,
                                         m_bufferStart + static_cast<int64_t>(m_offset));
}

void TAnsiReader::SetPosition(const TTextPosition& position) {
  const auto* target = dynamic_cast<const TAnsiPosition*>(&position);
  if (target == nullptr || target->owner != this) throw EIncorrectPositionValue();
  // Already there: no seek, and the buffer is kept.
  if (target->charCount == m_charCount &&
      target->offset == m_bufferStart + static_cast<int64_t>(m_offset)) {
    return;
  }
  SeekStream(target->offset);
  m_fill = 0;
  m_offset = 0;
  m_bufferStart = target->offset;
  // Bytes are consumed only in whole characters, so an ANSI position never needs a skip.
  m_charCount = target->charCount;
}

// ---- Detection

namespace {

struct TReaderInfo {
  const char* className;
  // Bytes that must open the stream; an empty mark accepts any stream.
  std::initializer_list<uint8_t> mark;
  std::unique_ptr<TTextReader> (*create)(TStream& stream);
};

template <class TReader>
std::unique_ptr<TTextReader> CreateReader(TStream& stream) {
  return std::make_unique<TReader>(stream);
}

// In the order detection asks them; ANSI has no mark and accepts every stream.
const TReaderInfo kReaders[] = {
    {"TUnicodeReader", {0xFF, 0xFE}, &CreateReader<TUnicodeReader>},
    {"TUnicodeBEReader", {0xFE, 0xFF}, &CreateReader<TUnicodeBEReader>},
    {"TUTF8Reader", {0xEF, 0xBB, 0xBF}, &CreateReader<TUTF8Reader>},
    {"TAnsiReader", {}, &CreateReader<TAnsiReader>},
};

bool Accepts(const TReaderInfo& info, TStream& stream) {
  for (uint8_t expected : info.mark) {
    // Bytes are consumed as they are compared, so a miss leaves the stream moved.
    if (stream.ReadByte() != expected) return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<TTextReader> FindReader(TStream& stream) {
  for (const TReaderInfo& info : kReaders) {
    const int64_t start = stream.GetPosition();
    // On a match the stream stays past the mark, so the reader's buffer starts after it.
    if (Accepts(info, stream)) return info.create(stream);
    // Rewinds only when bytes were read, so the next entry compares from the same start.
    if (stream.GetPosition() != start) stream.SetPosition(start);
  }
  return nullptr;
}

}  // namespace orv
