/*
 * Opens a show package for reading. The constructor opens the file and calls Open, which reads the
 * last bytes and lets ParseTrailer decide whether a package lies there and where. It then inflates
 * the directory into memory, parses it as an ini file, and compares the recorded strucpos with the
 * actual directory position to get the relocation delta. After that, FindEntry and EntryNames only
 * read the parsed directory, and FindEntry adds the delta to each stored position. A failure
 * records an error text and closes the reader; a file that is not a package is closed with no
 * error text.
 */
#include "package/OrvUnpack.h"

#include "foundation/CaseFold.h"
#include "foundation/MemoryStream.h"
#include "foundation/Utf8.h"
#include "package/InflateStream.h"
#include "package/PartialStream.h"

namespace orv {

namespace {

TWideString Wide(const char* text) {
  return UTF8ToWide(text);
}

}  // namespace

TOrvUnpack::TOrvUnpack(std::string fileName, TPackageKeySetting key)
    : m_fileName(std::move(fileName)), m_key(std::move(key)) {
  // When the file is missing or cannot be opened, m_file stays null, so the reader is closed and
  // only the not-found text is set.
  try {
    m_file.reset(new TFileStream(m_fileName, TFileAccess::Read, TFileShare::Read,
                                 TFileCreation::OpenExisting));
  } catch (const TCommonException&) {
    m_lastError = Wide(kFileNotFoundText);
    return;
  }
  try {
    Open();
  } catch (const std::exception&) {
    // Stream, decompression, text and memory errors of the trailer or the directory: the file
    // holds a package that cannot be read.
    m_lastError = Wide(kFileDamagedText);
  }
  // Open reports damage by setting m_lastError and returning instead of throwing, so both damage
  // paths close here; a file that is not a package has already closed itself without an error.
  if (!m_lastError.empty()) Close();
}

void TOrvUnpack::Open() {
  const int64_t fileSize = m_file->GetSize();
  uint8_t tail[kProgramTrailerBytes];
  // A file shorter than the program trailer hands over all its bytes, e.g. a 15-byte file reads 15
  // bytes from position 0, and ParseTrailer decides from the magic which layout fits.
  const size_t tailBytes = static_cast<size_t>(std::min<int64_t>(fileSize, kProgramTrailerBytes));
  m_file->SetPosition(fileSize - static_cast<int64_t>(tailBytes));
  m_file->ReadExact(tail, tailBytes);
  const TTrailerResult trailer = ParseTrailer(tail, tailBytes, fileSize);
  if (trailer.status == TTrailerStatus::NotPackage) {
    Close();
    return;
  }
  if (trailer.status == TTrailerStatus::Damaged) {
    m_lastError = Wide(kFileDamagedText);
    return;
  }
  m_trailer = trailer.trailer;

  // The directory: raw deflate between its position and the trailer, decoded into memory.
  TMemoryStream text;
  {
    TPartialStream part(*m_file, m_trailer.directoryLength, m_trailer.directoryPos);
    TInflateStream inflate(part, -1);
    text.LoadFrom(inflate);
  }
  // The directory is built in a fresh object and moved into m_struc only at the end, so a damaged
  // directory leaves m_struc empty and FindEntry returns none.
  TRef<TUnpackStruc> struc = MakeRef<TUnpackStruc>();
  if (!struc->Directory().LoadFromStream(text)) {
    m_lastError = Wide(kFileDamagedText);
    return;
  }

  // Relocation: positions were written relative to where the directory was then.
  const TIniSection* protection = struc->Directory().FindSection(kProtectionSection);
  if (protection != nullptr) {
    if (const TIniIdent* ident = protection->FindIdent(kStrucPosKey)) {
      const std::u16string_view recordedText = ident->Value();
      // Equal decimal text needs no parsing and leaves the delta 0. Otherwise the package sits
      // further on, e.g. strucpos=1000 with a 4096-byte stub in front gives directoryPos 5096 and
      // a delta of 4096.
      if (recordedText != DecimalText(m_trailer.directoryPos)) {
        const std::optional<int64_t> recorded = TryParseInt64(recordedText);
        // An unparsable recorded position, or one beyond the actual one, counts as damage; the
        // subtraction is checked so extreme values cannot wrap.
        if (!recorded || *recorded > m_trailer.directoryPos ||
            __builtin_sub_overflow(m_trailer.directoryPos, *recorded, &m_relocationDelta)) {
          m_relocationDelta = 0;
          m_lastError = Wide(kFileDamagedText);
          return;
        }
      }
    }
    m_packageVersion = protection->ReadString(kVersionKey);
  }
  m_struc = std::move(struc);
}

std::optional<TEntryInfo> TOrvUnpack::FindEntry(std::u16string_view name) const {
  if (!m_struc) return std::nullopt;
  const TIniSection* section = m_struc->Directory().FindSection(DirectorySectionName(name));
  if (section == nullptr) return std::nullopt;
  // Missing keys default to -1 so they fall into the rejection below.
  const int32_t position = section->ReadInt(kPositionKey, -1);
  const int32_t size = section->ReadInt(kSizeKey, -1);
  if (position < 0 || size < 0) return std::nullopt;
  TEntryInfo info;
  // The 32-bit stored position is shifted by the relocation delta; a sum past the int64 range
  // gives none instead of a wrapped position.
  if (__builtin_add_overflow(static_cast<int64_t>(position), m_relocationDelta, &info.position)) {
    return std::nullopt;
  }
  info.size = size;
  info.method = StorageMethodFromValue(section->ReadInt(kMethodKey, 0));
  return info;
}

std::vector<TWideString> TOrvUnpack::EntryNames() const {
  std::vector<TWideString> names;
  if (!m_struc) return names;
  m_struc->Directory().ListSections(names);
  // The protection section holds package data, not an entry, so it is dropped, compared without
  // regard to case.
  std::erase_if(names, [](const TWideString& name) {
    return LowerCase(name) == LowerCase(kProtectionSection);
  });
  return names;
}

TObjectPtr<TFileStream> TOrvUnpack::OpenPackageFile() const {
  if (!IsOpen()) return nullptr;
  try {
    // Opening by name again instead of sharing m_file gives the caller a position of its own; an
    // open failure gives none instead of throwing.
    return TObjectPtr<TFileStream>(new TFileStream(m_fileName, TFileAccess::Read, TFileShare::Read,
                                                   TFileCreation::OpenExisting));
  } catch (const TCommonException&) {
    return nullptr;
  }
}

void TOrvUnpack::Close() {
  // IsOpen reads m_file and FindEntry and EntryNames check m_struc, so after this the reader
  // reports closed and lookups return none.
  m_struc.Reset();
  m_file.reset();
}

}  // namespace orv
