/*
 * Extracts three EXIF texts from a JPEG stream. ReadFromStream checks the start-of-image marker
 * and finds the APP1 marker, either right after an APP0 read at a fixed position or by scanning up
 * to kApp1Search bytes. It then builds a TTiffReader on the TIFF header inside that segment.
 * WalkDirectory walks the first directory and, when that directory names one, the Exif directory,
 * passing each entry to a lambda that decodes the wanted texts with EntryBytes and the trim
 * helpers. Any short read throws TEndOfData, which ReadFromStream catches, so the texts found
 * before it are kept.
 */
#include "graphics/Exif.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/CacheStream.h"

namespace orv {

namespace {

// After an APP0 marker, the next marker is read at this fixed stream position.
constexpr int64_t kApp0NextMarker = 20;
constexpr int64_t kApp1Search = 2000;
constexpr uint32_t kMaxTextBytes = 10000;
// A directory that states 0 entries is walked as if it had this many, up to a tag 0.
constexpr uint32_t kEntriesWhenZero = 100;

enum : uint16_t {
  kTagDescription = 0x010E,
  kTagDateTime = 0x0132,
  kTagExifDirectory = 0x8769,
  kTagUserComment = 0x9286,
};

// Thrown by ReadAt on any short read and caught only in ReadFromStream.
struct TEndOfData {};

class TTiffReader {
 public:
  // "MM" selects big-endian. Any other pair, "II" included, is read as little-endian.
  TTiffReader(TStream& stream, int64_t tiffStart) : m_stream(stream), m_start(tiffStart) {
    uint8_t order[2];
    ReadAt(m_start, order, 2);
    m_bigEndian = order[0] == 'M' && order[1] == 'M';
  }

  void ReadAt(int64_t position, void* buffer, size_t count) {
    m_stream.SetPosition(position);
    // Checks both the reached position and the byte count, so a seek past the end also counts as
    // missing data.
    if (m_stream.GetPosition() != position || m_stream.Read(buffer, count) != count) {
      throw TEndOfData{};
    }
  }
  uint16_t Word(const uint8_t* b) const {
    return m_bigEndian ? uint16_t((b[0] << 8) | b[1]) : uint16_t(b[0] | (b[1] << 8));
  }
  uint32_t Long(const uint8_t* b) const {
    return m_bigEndian
               ? (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3]
               : uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) |
                     (uint32_t(b[3]) << 24);
  }
  // tiffOffset is relative to the TIFF header start, as every TIFF offset is.
  uint32_t LongAt(int64_t tiffOffset) {
    uint8_t b[4];
    ReadAt(m_start + tiffOffset, b, 4);
    return Long(b);
  }
  int64_t Start() const { return m_start; }

 private:
  TStream& m_stream;
  int64_t m_start;
  bool m_bigEndian = false;
};

struct TEntry {
  uint16_t Tag;
  uint16_t Type;
  uint32_t Count;
  uint8_t Value[4];
};

// Byte sizes of the standard TIFF field types. Any other type, ASCII and undefined included,
// counts one byte per element.
uint32_t TypeSize(uint16_t type) {
  switch (type) {
    case 3:
    case 8:
      return 2;
    case 4:
    case 9:
    case 11:
      return 4;
    case 5:
    case 10:
    case 12:
      return 8;
    default:
      return 1;
  }
}

// The bytes of a text entry: in the entry when 4 or fewer, else at its offset. None (empty) when
// longer than the limit.
std::string EntryBytes(TTiffReader& reader, const TEntry& entry) {
  const uint64_t length = uint64_t(entry.Count) * TypeSize(entry.Type);
  // For example, 20 values of type 3 give 40 bytes, which are read at the entry's offset. Over the
  // limit yields an empty string, the same as a count of 0.
  if (length > kMaxTextBytes) return {};
  std::string bytes(size_t(length), '\0');
  // Under the TIFF rule, values of four bytes or fewer are stored in the entry's value field
  // itself.
  if (length <= 4) {
    std::memcpy(bytes.data(), entry.Value, size_t(length));
  } else {
    reader.ReadAt(reader.Start() + reader.Long(entry.Value), bytes.data(), size_t(length));
  }
  return bytes;
}

// Characters up to and including the space are dropped from the end.
void TrimRight(std::string& text) {
  while (!text.empty() && uint8_t(text.back()) <= ' ') text.pop_back();
}
void TrimLeft(std::string& text) {
  size_t first = 0;
  while (first < text.size() && uint8_t(text[first]) <= ' ') ++first;
  text.erase(0, first);
}

std::string AsciiText(std::string bytes) {
  const size_t zero = bytes.find('\0');
  // The text ends at its first NUL: "Cat\0\0" becomes "Cat".
  if (zero != std::string::npos) bytes.resize(zero);
  TrimRight(bytes);
  return bytes;
}

std::string CommentText(std::string bytes) {
  for (char& c : bytes) {
    if (c == '\0') c = ' ';
  }
  // Turning NULs into spaces first lets a leading character-code field be stripped:
  // "ASCII\0\0\0Hi" becomes "ASCII   Hi", then "   Hi", then "Hi" after the trims. Other codes
  // stay in the text.
  if (bytes.rfind("ASCII", 0) == 0) bytes.erase(0, 5);
  TrimLeft(bytes);
  TrimRight(bytes);
  return bytes;
}

template <class F>
void WalkDirectory(TTiffReader& reader, uint32_t offset, F&& onEntry) {
  uint8_t countBytes[2];
  reader.ReadAt(reader.Start() + offset, countBytes, 2);
  uint32_t count = reader.Word(countBytes);
  if (count == 0) count = kEntriesWhenZero;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t b[12];
    // Entries are 12 bytes each and follow the 2-byte count: tag, type, count and a 4-byte value
    // or offset.
    reader.ReadAt(reader.Start() + offset + 2 + int64_t(i) * 12, b, 12);
    TEntry entry{
        reader.Word(b), reader.Word(b + 2), reader.Long(b + 4), {b[8], b[9], b[10], b[11]}};
    // Tag 0 ends the walk. This is also what stops the padded walk of a directory stating zero
    // entries.
    if (entry.Tag == 0) return;
    onEntry(entry);
  }
}

}  // namespace

void TExif::ReadFromStream(TStream& source) {
  m_description.clear();
  m_dateTime.clear();
  m_userComment.clear();
  try {
    // All reads below go through this caching wrapper, and the positions set below are positions
    // on it.
    TCacheStream stream(source);
    uint8_t b[2];
    // Nothing is read unless the data begins with FF D8.
    if (stream.Read(b, 2) != 2 || b[0] != 0xFF || b[1] != 0xD8) return;
    int64_t marker = 2;
    stream.SetPosition(marker);
    if (stream.Read(b, 2) != 2) return;
    if (b[0] == 0xFF && b[1] == 0xE0) {
      marker = kApp0NextMarker;
      stream.SetPosition(marker);
      if (stream.Read(b, 2) != 2) return;
    }
    if (b[0] != 0xFF || b[1] != 0xE1) {
      // Look through the next bytes for the APP1 marker.
      std::vector<uint8_t> window(size_t(kApp1Search) + 1);
      stream.SetPosition(marker);
      const size_t got = stream.Read(window.data(), window.size());
      int64_t found = -1;
      for (size_t i = 0; i + 1 < got; ++i) {
        if (window[i] == 0xFF && window[i + 1] == 0xE1) {
          found = marker + int64_t(i);
          break;
        }
      }
      if (found < 0) return;
      marker = found;
    }

    // The TIFF header is taken to begin 10 bytes past the APP1 marker; the bytes in between are
    // not checked.
    TTiffReader reader(stream, marker + 10);
    uint32_t exifDirectory = 0;
    // Offset 4 of the TIFF header holds the first directory's offset. Only that directory is
    // walked; no chained directory is followed.
    WalkDirectory(reader, reader.LongAt(4), [&](const TEntry& entry) {
      switch (entry.Tag) {
        case kTagDescription:
          m_description = AsciiText(EntryBytes(reader, entry));
          break;
        case kTagDateTime:
          m_dateTime = AsciiText(EntryBytes(reader, entry));
          break;
        case kTagExifDirectory:
          // Only the offset is kept here. The Exif directory is walked after the first one has
          // ended.
          exifDirectory = reader.Long(entry.Value);
          break;
        default:
          break;
      }
    });
    if (exifDirectory != 0) {
      WalkDirectory(reader, exifDirectory, [&](const TEntry& entry) {
        if (entry.Tag == kTagUserComment) m_userComment = CommentText(EntryBytes(reader, entry));
      });
    }
  } catch (const TEndOfData&) {
    // A read past the data ends the reading with what was found.
  } catch (const std::exception&) {
    // So does a stream that fails.
  }
}

}  // namespace orv
