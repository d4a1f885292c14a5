/*
 * Writes show packages. Each entry's bytes are copied, deflated or combined with the key into the
 * output in turn, while a UTF-8 directory text collects each entry's position, size and method
 * relative to the package base. After the entries come the deflated directory, whose protection
 * section records the version and the directory's relative position, and then the trailer of the
 * chosen layout. WritePackage builds the file on disk under a temporary name and renames it only
 * when complete. BuildPackage builds the same bytes in memory behind an optional stub.
 */
#include "package/PackageWriter.h"

#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <unordered_map>

#include "foundation/CaseFold.h"
#include "foundation/FileStream.h"
#include "foundation/MemoryStream.h"
#include "foundation/Utf8.h"
#include "package/PackageKey.h"

namespace orv {

namespace {

constexpr size_t kChunkBytes = 1 << 20;

std::string Utf8Name(const TWideString& name) {
  return WideToUTF8(name);
}

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

// Where an entry's bytes come from, read in chunks.
class TInputReader {
 public:
  // A non-empty source path wins over in-memory bytes; an empty path reads input.bytes.
  explicit TInputReader(const TPackInput& input) : m_input(input) {
    if (!input.sourcePath.empty()) {
      m_file = std::make_unique<TFileStream>(input.sourcePath, TFileAccess::Read, TFileShare::Read,
                                             TFileCreation::OpenExisting);
    }
  }
  int64_t Size() const {
    return m_file ? m_file->GetSize() : static_cast<int64_t>(m_input.bytes.size());
  }
  size_t Read(uint8_t* buffer, size_t count) {
    if (m_file) return m_file->Read(buffer, count);
    // n is 0 once the bytes are used up, which WriteEntry takes as the end of the input.
    const size_t n = std::min(count, m_input.bytes.size() - m_offset);
    std::memcpy(buffer, m_input.bytes.data() + m_offset, n);
    m_offset += n;
    return n;
  }

 private:
  // Held by reference, so the input must outlive the reader.
  const TPackInput& m_input;
  std::unique_ptr<TFileStream> m_file;
  size_t m_offset = 0;
};

class TDeflater {
 public:
  TDeflater() {
    // Window bits of -15 select raw deflate with a 32 KiB window and no zlib header or checksum.
    if (deflateInit2(&m_z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      throw EPackageWriteError("The deflate encoder cannot start");
    }
  }
  ~TDeflater() { deflateEnd(&m_z); }
  // Feeds `count` bytes (finishing when `last`) and writes what comes out; returns bytes written.
  int64_t Feed(const uint8_t* data, size_t count, bool last, TStream& out) {
    m_z.next_in = const_cast<Bytef*>(data);
    m_z.avail_in = static_cast<uInt>(count);
    int64_t written = 0;
    int result;
    // Keeps draining while the output buffer comes back full, and on the last call until deflate
    // reports the stream end, so no compressed bytes stay inside zlib.
    do {
      m_z.next_out = m_buffer;
      m_z.avail_out = sizeof(m_buffer);
      result = deflate(&m_z, last ? Z_FINISH : Z_NO_FLUSH);
      if (result == Z_STREAM_ERROR) throw EPackageWriteError("The deflate encoder failed");
      const size_t produced = sizeof(m_buffer) - m_z.avail_out;
      out.WriteExact(m_buffer, produced);
      written += static_cast<int64_t>(produced);
    } while (m_z.avail_out == 0 || (last && result != Z_STREAM_END));
    return written;
  }

 private:
  // Zero-initialized so zalloc, zfree and opaque are null and zlib uses its default allocator.
  z_stream m_z{};
  uint8_t m_buffer[65536];
};

std::string DeflateAll(const std::string& text) {
  TMemoryStream out;
  TDeflater deflater;
  // One call with last set compresses the whole text and finishes the stream.
  deflater.Feed(reinterpret_cast<const uint8_t*>(text.data()), text.size(), true, out);
  return std::string(reinterpret_cast<const char*>(out.Memory()),
                     static_cast<size_t>(out.GetSize()));
}

struct TWrittenEntry {
  int64_t position = 0;  // relative to the package base
  int64_t size = 0;
  TStorageMethod method = TStorageMethod::Stored;
};

// Writes one entry's stored bytes at the stream's position; returns the stored size.
int64_t WriteEntry(const TPackInput& input, TStorageMethod method, const std::string* key,
                   TStream& out) {
  TInputReader reader(input);
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[kChunkBytes]);
  std::optional<TDeflater> deflater;
  if (method == TStorageMethod::Deflate) deflater.emplace();
  int64_t stored = 0;
  int64_t offset = 0;
  for (;;) {
    const size_t n = reader.Read(buffer.get(), kChunkBytes);
    if (deflater) {
      // The final empty read is also fed, with last set, which finishes the deflate stream.
      stored += deflater->Feed(buffer.get(), n, n == 0, out);
      if (n == 0) break;
      continue;
    }
    if (n == 0) break;
    if (method == TStorageMethod::Cipher) {
      // The key byte follows the byte's offset in the entry, as the reader combines it.
      for (size_t i = 0; i < n; ++i) {
        // offset counts across chunks, so with a 32-character key the byte at entry offset 33 uses
        // key[1] and the one at 1048576 uses key[0].
        buffer[i] ^= static_cast<uint8_t>(
            (*key)[static_cast<size_t>(offset + static_cast<int64_t>(i)) % key->size()]);
      }
    }
    out.WriteExact(buffer.get(), n);
    offset += static_cast<int64_t>(n);
    stored += static_cast<int64_t>(n);
  }
  return stored;
}

void WritePackageTo(TStream& out, int64_t base, const std::vector<TPackInput>& entries,
                    const TPackOptions& options) {
  // Names and keys are checked before the first entry byte is written, so a bad name or a missing
  // key fails before any entry is written.
  CheckPackageNames(entries);
  for (const TPackInput& input : entries) {
    if (input.method == TStorageMethod::Cipher && !options.key) {
      throw EPackageWriteError("Entry \"" + Utf8Name(input.name) +
                               "\" is to be enciphered, but no package key is given");
    }
  }

  // The directory text starts with a UTF-8 byte order mark.
  std::string directory = "\xEF\xBB\xBF";
  for (const TPackInput& input : entries) {
    // Positions are relative to the base, so a stub in front does not count against the 32-bit
    // field.
    const int64_t position = out.GetPosition() - base;
    if (position > kMaxEntryField) {
      throw EPackageWriteError("Entry \"" + Utf8Name(input.name) + "\" would start at " +
                               std::to_string(position) +
                               ", beyond the 2,147,483,647 bytes a package can address");
    }
    TStorageMethod method = input.method;
    if (method == TStorageMethod::Deflate) {
      const int64_t size = TInputReader(input).Size();
      // An input larger than TMemoryStream::kMaxSize is stored instead of deflated, and the note
      // callback, when set, is told why.
      if (size > TMemoryStream::kMaxSize) {
        method = TStorageMethod::Stored;
        if (options.note) {
          options.note("Entry \"" + Utf8Name(input.name) + "\" (" + std::to_string(size) +
                       " bytes) is too large to be deflated and is stored instead");
        }
      }
    }
    // The key pointer is null without a key; a cipher entry never reaches here without one because
    // of the check above.
    const int64_t size = WriteEntry(input, method, options.key ? &*options.key : nullptr, out);
    // The entry's bytes are already written when this throws; WritePackage then deletes its
    // temporary file.
    if (size > kMaxEntryField) {
      throw EPackageWriteError("Entry \"" + Utf8Name(input.name) + "\" takes " +
                               std::to_string(size) +
                               " bytes, more than the 2,147,483,647 a package entry can hold");
    }
    // Appended piece by piece: GCC 12 at -O3 reports a false overlap for "[" + std::string.
    directory.append("[").append(WideToUTF8(DirectorySectionName(input.name))).append("]\r\n");
    // The section records the method actually used, which can be Stored where Deflate was asked
    // for.
    directory.append("_ps=").append(std::to_string(position)).append("\r\n");
    directory.append("_sz=").append(std::to_string(size)).append("\r\n");
    directory.append("_pm=").append(std::to_string(static_cast<int32_t>(method))).append("\r\n");
    directory += "\r\n";
  }
  // Taken before the directory is written; the value goes both into strucpos and into the
  // trailer's D, so a reader can compare the recorded position with where the directory is found.
  const int64_t directoryPosRel = out.GetPosition() - base;
  directory += "[$protection$]\r\n";
  directory += "orvversion=" + options.version + "\r\n";
  directory += "strucpos=" + std::to_string(directoryPosRel) + "\r\n";
  const std::string packed = DeflateAll(directory);
  out.WriteExact(packed.data(), packed.size());

  if (options.layout == TPackageLayout::DataFile) {
    const std::string trailer = EncodeDataTrailer(directoryPosRel);
    out.WriteExact(trailer.data(), trailer.size());
  } else {
    // L counts from the base up to and including ".dne".
    const int64_t length = out.GetPosition() - base + kDataTrailerBytes;
    // E.g. a base of 4096 and 1000 bytes written since it give L = 1012, and ParseTrailer later
    // recovers B = (S - 8) - 1012 = 4096.
    const std::string trailer = EncodeProgramTrailer(directoryPosRel, length);
    out.WriteExact(trailer.data(), trailer.size());
  }
}

}  // namespace

void CheckPackageNames(const std::vector<TPackInput>& entries) {
  std::unordered_map<TWideString, const TWideString*> seen;
  for (const TPackInput& input : entries) {
    const TWideString& name = input.name;
    const std::string shown = Utf8Name(name);
    if (name.empty()) throw EPackageWriteError("An entry name is empty");
    if (name.find_first_of(u"\r\n") != TWideString::npos) {
      throw EPackageWriteError("Entry name \"" + shown + "\" holds a line break");
    }
    if (IsBlank(name.front()) || IsBlank(name.back())) {
      throw EPackageWriteError("Entry name \"" + shown + "\" begins or ends with a blank");
    }
    // Names are compared as they will appear in the directory and lower-cased, so "a[1]" and
    // "A<1>" collide.
    const TWideString key = LowerCase(DirectorySectionName(name));
    if (key == LowerCase(kProtectionSection)) {
      throw EPackageWriteError("Entry name \"" + shown + "\" is reserved for the directory");
    }
    // seen keeps a pointer to the first name so the message can show both spellings; entries
    // outlives the map.
    auto [it, added] = seen.emplace(key, &name);
    if (!added) {
      throw EPackageWriteError("Entry names \"" + Utf8Name(*it->second) + "\" and \"" + shown +
                               "\" cannot be told apart in a package");
    }
  }
}

void WritePackage(const std::string& outPath, const std::vector<TPackInput>& entries,
                  const TPackOptions& options) {
  // The package is written under a side name first, so a failed write does not leave a partial
  // file at outPath.
  const std::string temporary = outPath + ".orvpack-partial";
  try {
    TFileStream out(temporary, TFileAccess::Write, TFileShare::None, TFileCreation::CreateAlways);
    int64_t base = 0;
    if (options.layout == TPackageLayout::ProgramFile) {
      TFileStream stub(options.stubPath, TFileAccess::Read, TFileShare::Read,
                       TFileCreation::OpenExisting);
      const int64_t stubSize = stub.GetSize();
      // A short stub copy would shift the base that every relative position counts from, so it is
      // an error.
      if (out.CopyFrom(stub, stubSize) != stubSize) {
        throw EPackageWriteError("The program \"" + options.stubPath + "\" could not be copied");
      }
      base = stubSize;
    }
    WritePackageTo(out, base, entries, options);
    // Closed before the rename so all bytes are written and the handle no longer holds the
    // temporary file.
    out.Close();
    std::filesystem::rename(temporary, outPath);
  } catch (...) {
    // Removal errors are ignored so that the original exception is the one rethrown.
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw;
  }
}

std::string BuildPackage(const std::vector<TPackInput>& entries, const TPackOptions& options,
                         const std::string& stub) {
  TMemoryStream out;
  out.WriteExact(stub.data(), stub.size());
  TPackOptions own = options;
  // A non-empty stub forces the program-file layout, since the data-file layout assumes base 0;
  // without a stub the caller's layout is kept.
  own.layout = stub.empty() && options.layout == TPackageLayout::DataFile
                   ? TPackageLayout::DataFile
                   : TPackageLayout::ProgramFile;
  WritePackageTo(out, static_cast<int64_t>(stub.size()), entries, own);
  return std::string(reinterpret_cast<const char*>(out.Memory()),
                     static_cast<size_t>(out.GetSize()));
}

}  // namespace orv
